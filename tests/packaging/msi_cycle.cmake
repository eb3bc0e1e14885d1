cmake_minimum_required(VERSION 3.25)
# The .msi's whole life under Wine's msiexec, in a prefix of its own, as an IT
# department runs it: each refusal (no PLUGINDIR, a preset that is not one)
# installs nothing; an install into a folder that already holds the host's own
# file writes the four files and the machine-wide presets (HKLM's 64-bit view,
# never HKCU); an upgrade to a higher version, given nothing, keeps the folder
# and the presets; going back to the lower one is refused; an uninstall leaves
# the host's file and the renderer's own value beside our presets, and nothing
# of ours; an install given one preset writes only that one.
# The higher version is made here by ship.cmake from the same linked modules.
# Wine writes no launch condition's message into the log, so the refusals
# are told apart by the condition its msi trace saw fail, whose message the
# package's LaunchCondition table gives (the text Windows logs).
# In: WORK (emptied), SHIP (the build's ship folder), PACKAGE_NAME, VERSION,
#     GENERATION, SHIP_SCRIPT, SHIP_ARGS, WINE, WINESERVER, MSIINFO.

# Stops the test, and the prefix's server with it (it would outlive the test).
function(fail)
  if(DEFINED wine_env)
    execute_process(COMMAND ${wine_env} ${WINESERVER} -k OUTPUT_QUIET ERROR_QUIET)
  endif()
  message(FATAL_ERROR ${ARGN})
endfunction()

function(run)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE out)
  if(NOT rc EQUAL 0)
    fail("${ARGN} failed (${rc}):\n${out}")
  endif()
  set(run_out "${out}" PARENT_SCOPE)
endfunction()

file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK})
set(prefix ${WORK}/prefix)
set(wine_env ${CMAKE_COMMAND} -E env WINEPREFIX=${prefix} WINEARCH=win64 WINEDLLOVERRIDES=mscoree,mshtml=)

# wine(DEBUG ARGS...): a Windows program under Wine, its exit status in wine_rc
# and what it printed in wine_out. The output goes through files: Wine's own
# processes, which it starts on the way and which outlive the program, would
# hold a pipe open.
function(wine debug)
  execute_process(COMMAND ${wine_env} WINEDEBUG=${debug} ${WINE} ${ARGN} INPUT_FILE /dev/null
                  OUTPUT_FILE ${WORK}/wine.out ERROR_FILE ${WORK}/wine.err RESULT_VARIABLE rc)
  file(READ ${WORK}/wine.out out)
  file(READ ${WORK}/wine.err err)
  set(wine_rc ${rc} PARENT_SCOPE)
  set(wine_out "${out}${err}" PARENT_SCOPE)
endfunction()

# The lower version is the build's own package; the higher one differs only in its version.
string(REGEX REPLACE "^([0-9]+\\.[0-9]+)\\.([0-9]+)$" "\\1" major_minor ${VERSION})
string(REGEX REPLACE "^([0-9]+\\.[0-9]+)\\.([0-9]+)$" "\\2" patch ${VERSION})
math(EXPR patch "${patch} + 1")
set(higher_version ${major_minor}.${patch})
string(REPLACE "-${VERSION}-" "-${higher_version}-" higher_name ${PACKAGE_NAME})
run(${CMAKE_COMMAND} -DOUT=${WORK}/higher ${SHIP_ARGS} -DVERSION=${higher_version} -DPACKAGE_NAME=${higher_name}
    -P ${SHIP_SCRIPT})

function(msi_property msi name out)
  run(${MSIINFO} export ${msi} Property)
  if(NOT run_out MATCHES "\n${name}\t([^\r\n]*)")
    fail("${msi} has no property ${name}")
  endif()
  set(${out} "${CMAKE_MATCH_1}" PARENT_SCOPE)
endfunction()
msi_property(${SHIP}/${PACKAGE_NAME}.msi ProductCode lower_code)
msi_property(${WORK}/higher/${higher_name}.msi ProductCode higher_code)
if(lower_code STREQUAL higher_code)
  fail("both versions have the product code ${lower_code}")
endif()
run(${MSIINFO} export ${SHIP}/${PACKAGE_NAME}.msi LaunchCondition)
string(REPLACE "\r" "" launch_conditions "${run_out}")

message(STATUS "creating a Wine prefix")
wine(-all wineboot -i)
execute_process(COMMAND ${wine_env} ${WINESERVER} -w)
# One server for every step below, so that no step waits for one to start.
execute_process(COMMAND ${wine_env} ${WINESERVER} -p INPUT_FILE /dev/null OUTPUT_FILE ${WORK}/wine.out
                ERROR_FILE ${WORK}/wine.err)
set(drive ${prefix}/drive_c)
if(NOT EXISTS ${drive}/windows)
  fail("wineboot made no prefix in ${prefix}")
endif()
file(MAKE_DIRECTORY ${drive}/pkg ${drive}/Plugins)
file(COPY_FILE ${SHIP}/${PACKAGE_NAME}.msi ${drive}/pkg/lower.msi)
file(COPY_FILE ${WORK}/higher/${higher_name}.msi ${drive}/pkg/higher.msi)
# The host's own file, and a value of the renderer's own installer beside our
# presets' key, which no step may touch.
file(WRITE ${drive}/Plugins/host.dll "the host's own plug-in")
set(renderer_key "HKLM\\SOFTWARE\\Orvane\\Vantrix 9")
wine(-all reg add ${renderer_key} /v ResourceFolder /d "C:\\Vantrix\\Resources" /f)
if(NOT wine_rc EQUAL 0)
  fail("reg add failed (${wine_rc}):\n${wine_out}")
endif()
set(plugins "C:\\Plugins")
set(ours VantrixPlugin.dll VantrixLiveLink.exe settings.html INSTALL.txt)
set(preset_key "HKLM\\SOFTWARE\\Orvane\\Vantrix 9\\Plugins\\VStitcher")
set(own_key "HKLM\\SOFTWARE\\Orvane\\VantrixPlugin-vstitcher${GENERATION}")
set(uninstall_key "HKLM\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall")

# msiexec ARGS...: its exit status in msi_rc (Wine gives its low byte: 1603 is
# 67), the msi trace in msi_trace, a verbose log in WORK/<step>.log.
set(step 0)
function(msiexec)
  math(EXPR n "${step} + 1")
  set(step ${n} PARENT_SCOPE)
  message(STATUS "msiexec ${ARGN}")
  wine(-all,trace+msi msiexec ${ARGN} /qn /l*v C:\\pkg\\${n}.log)
  file(COPY_FILE ${drive}/pkg/${n}.log ${WORK}/${n}.log)
  set(msi_rc ${wine_rc} PARENT_SCOPE)
  set(msi_trace "${wine_out}" PARENT_SCOPE)
endfunction()

# The package refused: by the launch condition whose message says `reason`.
function(expect_refused what reason)
  if(msi_rc EQUAL 0)
    fail("${what}: msiexec installed (log: ${WORK}/${step}.log)")
  endif()
  string(FIND "${msi_trace}" "Checking launch conditions" at)
  if(at EQUAL -1)
    fail("${what}: refused (${msi_rc}) before the launch conditions (log: ${WORK}/${step}.log)")
  endif()
  string(SUBSTRING "${msi_trace}" ${at} -1 checks)
  if(NOT checks MATCHES "MSI_EvaluateConditionW 0 <- L\"([^\n]*)\"\n")
    fail("${what}: no launch condition failed (${msi_rc}, log: ${WORK}/${step}.log)")
  endif()
  # Undo the trace's C escapes: \\ and \".
  string(REPLACE "\\\\" "<backslash>" condition "${CMAKE_MATCH_1}")
  string(REPLACE "\\\"" "\"" condition "${condition}")
  string(REPLACE "<backslash>" "\\" condition "${condition}")
  string(FIND "${launch_conditions}" "\n${condition}\t" at)
  if(at EQUAL -1)
    fail("${what}: the condition that failed, ${condition}, is not in the LaunchCondition table")
  endif()
  string(LENGTH "${condition}" skip)
  math(EXPR at "${at} + ${skip} + 2")
  string(SUBSTRING "${launch_conditions}" ${at} -1 message)
  string(REGEX REPLACE "\n.*" "" message "${message}")
  string(FIND "${message}" "${reason}" found)
  if(found EQUAL -1)
    fail("${what}: refused by ${condition}, whose message is \"${message}\", expected one that says \"${reason}\"")
  endif()
endfunction()

function(expect_installed what)
  if(NOT msi_rc EQUAL 0)
    fail("${what}: msiexec failed (${msi_rc}, log: ${WORK}/${step}.log)")
  endif()
endfunction()

# The folder holds the host's file and, when `stage` is given, our four files as staged there.
function(expect_folder what stage)
  file(GLOB found RELATIVE ${drive}/Plugins ${drive}/Plugins/*)
  list(SORT found)
  set(expected host.dll)
  if(NOT stage STREQUAL "")
    list(APPEND expected ${ours})
  endif()
  list(SORT expected)
  if(NOT found STREQUAL expected)
    fail("${what}: C:\\Plugins holds [${found}], expected [${expected}]")
  endif()
  file(READ ${drive}/Plugins/host.dll host)
  if(NOT host STREQUAL "the host's own plug-in")
    fail("${what}: the host's own file was changed")
  endif()
  if(NOT stage STREQUAL "")
    foreach(name IN LISTS ours)
      execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files ${drive}/Plugins/${name} ${stage}/${name}
                      RESULT_VARIABLE differ)
      if(differ)
        fail("${what}: the installed ${name} is not the staged ${stage}/${name}")
      endif()
    endforeach()
  endif()
endfunction()

# The value `name` under `key` reads `value`; "" when it must be missing.
function(expect_value what key name value)
  wine(-all reg query ${key} /v ${name})
  set(rc ${wine_rc})
  set(out "${wine_out}")
  if(value STREQUAL "")
    if(rc EQUAL 0)
      fail("${what}: ${key} holds ${name}, which must be missing:\n${out}")
    endif()
  elseif(NOT rc EQUAL 0 OR NOT out MATCHES "    ${name}    REG_SZ    ([^\r\n]*)")
    fail("${what}: ${key} holds no REG_SZ ${name} (${rc}):\n${out}")
  elseif(NOT CMAKE_MATCH_1 STREQUAL value)
    fail("${what}: ${key}\\${name} is \"${CMAKE_MATCH_1}\", expected \"${value}\"")
  endif()
endfunction()

function(expect_no_key what key)
  wine(-all reg query ${key})
  if(wine_rc EQUAL 0)
    fail("${what}: ${key} is there:\n${wine_out}")
  endif()
endfunction()

# The presets as they must be: the machine's, in the 64-bit view only, and never a user's.
function(expect_presets what avatar textures)
  expect_value("${what}" ${preset_key} IncludeAvatar "${avatar}")
  expect_value("${what}" ${preset_key} TexturesDir "${textures}")
  expect_no_key("${what}" "HKLM\\SOFTWARE\\Wow6432Node\\Orvane")
  expect_no_key("${what}" "HKCU\\SOFTWARE\\Orvane")
endfunction()

# (a), (b) Refusals, each before anything is written. A relative path is one
# Windows reads against the current folder or drive.
set(refusals
  "no PLUGINDIR|PLUGINDIR is required|INCLUDEAVATAR=true"
  "INCLUDEAVATAR=yes|INCLUDEAVATAR must be|PLUGINDIR=${plugins}|INCLUDEAVATAR=yes"
  "INCLUDEAVATAR=True|INCLUDEAVATAR must be|PLUGINDIR=${plugins}|INCLUDEAVATAR=True"
  "a relative TEXTURESDIR|TEXTURESDIR must be|PLUGINDIR=${plugins}|TEXTURESDIR=Textures"
  "a TEXTURESDIR without a drive|TEXTURESDIR must be|PLUGINDIR=${plugins}|TEXTURESDIR=\\Textures"
  "a TEXTURESDIR on a drive's current folder|TEXTURESDIR must be|PLUGINDIR=${plugins}|TEXTURESDIR=D:Textures")
foreach(refusal IN LISTS refusals)
  string(REPLACE "|" ";" fields "${refusal}")
  list(POP_FRONT fields what reason)
  msiexec(/i C:\\pkg\\lower.msi ${fields})
  expect_refused("${what}" "${reason}")
  expect_folder("${what}" "")
  expect_presets("${what}" "" "")
  expect_no_key("${what}" "${uninstall_key}\\${lower_code}")
endforeach()

# (c) Install, with both presets.
msiexec(/i C:\\pkg\\lower.msi PLUGINDIR=${plugins} INCLUDEAVATAR=true "TEXTURESDIR=\\\\server\\share\\Textures")
expect_installed("the install")
expect_folder("the install" ${SHIP}/stage)
expect_presets("the install" true "\\\\server\\share\\Textures")

# (d) Upgrade, given nothing: the same folder, the same presets.
msiexec(/i C:\\pkg\\higher.msi)
expect_installed("the upgrade")
expect_folder("the upgrade" ${WORK}/higher/stage)
expect_presets("the upgrade" true "\\\\server\\share\\Textures")
expect_no_key("the upgrade" "${uninstall_key}\\${lower_code}")
expect_value("the upgrade" "${uninstall_key}\\${higher_code}" DisplayVersion ${higher_version})

# (e) Downgrade: refused, and the higher version stays as it was.
msiexec(/i C:\\pkg\\lower.msi PLUGINDIR=${plugins})
expect_refused("the downgrade" "A newer version")
expect_folder("the downgrade" ${WORK}/higher/stage)
expect_presets("the downgrade" true "\\\\server\\share\\Textures")

# (f) Uninstall: the host's file stays, nothing of ours does.
function(expect_nothing_left what)
  expect_folder("${what}" "")
  expect_presets("${what}" "" "")
  expect_no_key("${what}" ${preset_key})
  expect_value("${what}" ${renderer_key} ResourceFolder "C:\\Vantrix\\Resources")
  expect_no_key("${what}" ${own_key})
  expect_no_key("${what}" "${uninstall_key}\\${lower_code}")
  expect_no_key("${what}" "${uninstall_key}\\${higher_code}")
endfunction()
msiexec(/x C:\\pkg\\higher.msi)
expect_installed("the uninstall")
expect_nothing_left("the uninstall")

# (g) An install given one preset writes only that one; then gone again.
msiexec(/i C:\\pkg\\lower.msi PLUGINDIR=${plugins} "TEXTURESDIR=D:\\Textures")
expect_installed("the install with one preset")
expect_folder("the install with one preset" ${SHIP}/stage)
expect_presets("the install with one preset" "" "D:\\Textures")
msiexec(/x C:\\pkg\\lower.msi)
expect_installed("the second uninstall")
expect_nothing_left("the second uninstall")

execute_process(COMMAND ${wine_env} ${WINESERVER} -k OUTPUT_QUIET ERROR_QUIET)
file(REMOVE_RECURSE ${WORK})
