cmake_minimum_required(VERSION 3.25)
# What a designer receives. The install tree and the zip hold the two stripped
# modules (the plug-in and the live-link helper it starts from its folder), the
# settings page and the install note, and nothing else; each module carries no
# debug information and no build path, only a debug link to its own file in
# the symbols zip, and is no larger than 1 MiB; the note tells the truth about
# the package. With SIGN=1 the package is made again with a throwaway
# certificate, for a table of passwords, and both signatures must verify, made
# with the same options; the password never appears on osslsigncode's command
# line (a recording stand-in runs the real one) and its file is private and
# removed afterwards. The .msi beside the zip holds the same four files, its
# properties and the conditions it is installed under, and is signed last
# when the modules are (plugin_msi_cycle installs it).
# In: BUILD_DIR, WORK (emptied), SHIP (the build's ship folder), PACKAGE_NAME,
#     VERSION, GENERATION, SOURCE_DIR, OBJDUMP, SIGN, OPENSSL, OSSLSIGNCODE,
#     MSIINFO, SHIP_SCRIPT, SHIP_ARGS (which name the linked modules).
set(modules VantrixPlugin.dll VantrixLiveLink.exe)
set(members ${modules} settings.html INSTALL.txt)  # in the zip's order
set(expected ${members})
list(SORT expected)

function(fail)
  message(FATAL_ERROR ${ARGN})
endfunction()

function(run)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE out)
  if(NOT rc EQUAL 0)
    fail("${ARGN} failed (${rc}):\n${out}")
  endif()
  set(run_out "${out}" PARENT_SCOPE)
endfunction()

# Every file below `dir`, each the same as in `ship`.
function(expect_tree dir ship what)
  file(GLOB_RECURSE found RELATIVE ${dir} LIST_DIRECTORIES true ${dir}/*)
  list(SORT found)
  if(NOT found STREQUAL expected)
    fail("${what} holds [${found}], expected [${expected}]")
  endif()
  foreach(name IN LISTS expected)
    execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files ${dir}/${name} ${ship}/${name} RESULT_VARIABLE differ)
    if(differ)
      fail("${what}: ${name} differs from ${ship}/${name}")
    endif()
  endforeach()
endfunction()

function(expect_in text what)
  foreach(needle IN LISTS ARGN)
    string(FIND "${text}" "${needle}" at)
    if(at EQUAL -1)
      fail("${what} does not say \"${needle}\"")
    endif()
  endforeach()
endfunction()

# The zip's members, in their order, and what they unpack to.
function(check_zip ship zip)
  run(unzip -Z1 ${zip})
  string(STRIP "${run_out}" listing)
  string(REPLACE "\n" ";" found "${listing}")
  if(NOT found STREQUAL members)
    fail("${zip} holds [${found}], expected [${members}] in that order")
  endif()
  file(MAKE_DIRECTORY ${WORK}/unpacked)
  run(unzip -q -o ${zip} -d ${WORK}/unpacked)
  expect_tree(${WORK}/unpacked ${ship}/stage "${zip}")
endfunction()

# A shipped module: stripped, linked to its own symbols, no build folder named inside.
function(check_module dll)
  run(${OBJDUMP} -h ${dll})
  if(run_out MATCHES "\\.debug_")
    fail("${dll} still carries debug sections")
  endif()
  if(NOT run_out MATCHES "\\.gnu_debuglink")
    fail("${dll} has no debug link to its symbols")
  endif()
  # The link names the symbols file by its name alone, which must be this module's.
  get_filename_component(name ${dll} NAME)
  file(STRINGS ${dll} links REGEX "\\.debug$")
  if(NOT links STREQUAL "${name}.debug")
    fail("${dll}'s debug link names [${links}], expected ${name}.debug")
  endif()
  file(SIZE ${dll} size)
  if(size GREATER 1048576)
    fail("${dll} is ${size} bytes, more than 1 MiB")
  endif()
  foreach(folder ${SOURCE_DIR} ${BUILD_DIR})
    file(STRINGS ${dll} paths REGEX "${folder}")
    if(paths)
      fail("${dll} names the build folder ${folder}: ${paths}")
    endif()
  endforeach()
  message(STATUS "${dll}: ${size} bytes")
endfunction()

# One table of the .msi, a row a line, without the two lines that type it.
function(msi_table msi table)
  run(${MSIINFO} export ${msi} ${table})
  string(REPLACE "\r" "" rows "${run_out}")
  foreach(line 1 2 3)  # (a REGEX REPLACE of "^..." would go on taking lines)
    string(FIND "${rows}" "\n" at)
    math(EXPR at "${at} + 1")
    string(SUBSTRING "${rows}" ${at} -1 rows)
  endforeach()
  set(msi_rows "${rows}" PARENT_SCOPE)
endfunction()

# What the .msi installs and when: the four staged files (by name and size),
# each preset written only when given, under HKLM, for the machine, in 64-bit
# components; and the refusals, each with a message a log can show.
function(check_msi ship msi)
  if(NOT EXISTS ${msi})
    fail("${msi} is missing")
  endif()
  msi_table(${msi} File)
  string(REGEX MATCHALL "[^\n]+" rows "${msi_rows}")
  set(names "")
  foreach(row IN LISTS rows)
    string(REPLACE "\t" ";" fields "${row}")
    list(GET fields 2 name)
    list(GET fields 3 size)
    list(APPEND names ${name})
    file(SIZE ${ship}/stage/${name} staged)
    if(NOT size EQUAL staged)
      fail("${msi} holds ${name} of ${size} bytes, the staged one has ${staged}")
    endif()
  endforeach()
  list(SORT names)
  if(NOT names STREQUAL expected)
    fail("${msi} installs [${names}], expected [${expected}]")
  endif()
  msi_table(${msi} Component)
  string(REGEX MATCHALL "[^\n]+" rows "${msi_rows}")
  set(condition_IncludeAvatar INCLUDEAVATAR)
  set(condition_TexturesDir TEXTURESDIR)
  foreach(row IN LISTS rows)
    # An empty field would drop out of a list: mark each first.
    string(REPLACE "\t" "|;|" fields "|${row}|")
    list(TRANSFORM fields REPLACE "^\\|(.*)\\|$" "\\1")
    list(GET fields 0 component)
    list(GET fields 2 folder)
    list(GET fields 3 attributes)
    list(GET fields 4 condition)
    math(EXPR bit64 "${attributes} & 256")
    if(NOT bit64 OR NOT folder STREQUAL "PLUGINDIR")
      fail("${msi}'s component ${component} is not a 64-bit one in PLUGINDIR: ${row}")
    endif()
    if(NOT condition STREQUAL "${condition_${component}}")
      fail("${msi}'s component ${component} is installed under [${condition}], expected [${condition_${component}}]")
    endif()
  endforeach()
  # Every component in the one feature, so that it is installed at all.
  msi_table(${msi} FeatureComponents)
  foreach(row IN LISTS rows)
    string(REGEX MATCH "^[^\t]*" component "${row}")
    string(FIND "\n${msi_rows}" "\nPlugin\t${component}\n" at)
    if(at EQUAL -1)
      fail("${msi} installs its component ${component} with no feature:\n${msi_rows}")
    endif()
  endforeach()
  msi_table(${msi} Registry)
  string(REGEX MATCHALL "[^\n]+" rows "${msi_rows}")
  foreach(row IN LISTS rows)
    if(NOT row MATCHES "^[^\t]*\t2\t")  # 2: HKEY_LOCAL_MACHINE
      fail("${msi} writes outside HKLM: ${row}")
    endif()
  endforeach()
  expect_in("${msi_rows}" "${msi}'s Registry table"
    "\tSOFTWARE\\Orvane\\Vantrix 9\\Plugins\\VStitcher\tIncludeAvatar\t[INCLUDEAVATAR]\tIncludeAvatar\n"
    "\tSOFTWARE\\Orvane\\Vantrix 9\\Plugins\\VStitcher\tTexturesDir\t[TEXTURESDIR]\tTexturesDir\n")
  msi_table(${msi} Property)
  expect_in("${msi_rows}" "${msi}'s Property table" "ALLUSERS\t1\n" "ProductVersion\t${VERSION}\n"
    "UpgradeCode\t{")
  if(NOT msi_rows MATCHES "SecureCustomProperties\t([^\n]*)")
    fail("${msi} marks no property secure")
  endif()
  string(REPLACE ";" "|" secure "${CMAKE_MATCH_1}")
  foreach(property PLUGINDIR INCLUDEAVATAR TEXTURESDIR)
    if(NOT "|${secure}|" MATCHES "\\|${property}\\|")
      fail("${msi} does not mark ${property} secure: ${secure}")
    endif()
  endforeach()
  msi_table(${msi} LaunchCondition)
  expect_in("${msi_rows}" "${msi}'s LaunchCondition table"
    "Installed OR PLUGINDIR\tPLUGINDIR is required"
    "INCLUDEAVATAR = \"true\" OR INCLUDEAVATAR = \"false\"\tINCLUDEAVATAR must be"
    "\tTEXTURESDIR must be a full path" "NOT WIX_DOWNGRADE_DETECTED\tA newer version")
  run(${MSIINFO} suminfo ${msi})
  expect_in("${run_out}" "${msi}'s summary" "Template: x64;1033")
endfunction()

file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK})
set(zip ${SHIP}/${PACKAGE_NAME}.zip)

if(NOT SIGN)
  run(${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix ${WORK}/prefix)
  expect_tree(${WORK}/prefix ${SHIP}/stage "the install tree")
  check_zip(${SHIP} ${zip})
  # The symbols zip holds each module's symbols, under the name its debug link gives.
  set(symbols_zip ${SHIP}/${PACKAGE_NAME}-symbols.zip)
  run(unzip -Z1 ${symbols_zip})
  string(STRIP "${run_out}" listing)
  string(REPLACE "\n" ";" symbols "${listing}")
  list(TRANSFORM modules APPEND .debug OUTPUT_VARIABLE expected_symbols)
  if(NOT symbols STREQUAL expected_symbols)
    fail("the symbols zip holds [${symbols}], expected [${expected_symbols}]")
  endif()
  run(unzip -q -o ${symbols_zip} -d ${WORK}/symbols)
  foreach(module IN LISTS modules)
    check_module(${SHIP}/stage/${module})
    run(${OBJDUMP} -h ${WORK}/symbols/${module}.debug)
    if(NOT run_out MATCHES "\\.debug_info")
      fail("the symbols file ${module}.debug holds no debug information")
    endif()
  endforeach()
  check_msi(${SHIP} ${SHIP}/${PACKAGE_NAME}.msi)
  set(signature "NOT signed: VantrixPlugin.dll and VantrixLiveLink.exe carry no")
else()
  # A throwaway certificate, made here, and a PKCS#12 file of it for each case.
  run(${OPENSSL} req -x509 -newkey rsa:2048 -nodes -days 2 -subj "/CN=Vantrix test signer"
      -keyout ${WORK}/key.pem -out ${WORK}/cert.pem)
  # Passwords that a CMake list, a shell or an option parser would take apart,
  # an empty one and none at all; then a wrong one, which must fail. The
  # timestamp server is named in the cache variable or the environment.
  set(cases semicolon ampersand spaces empty unset wrong)
  set(pass_semicolon "semi;colon")
  set(pass_ampersand "fish&chips")
  set(pass_spaces "  two  spaces  ")
  set(pass_empty "")
  set(pass_unset "")
  set(pass_wrong "not the password")
  set(tsa_ampersand cache)
  set(tsa_spaces environment)
  set(tsa_url "tsa-stand-in-never-contacted")
  foreach(case IN LISTS cases)
    set(pass "${pass_${case}}")
    set(pfx_pass "${pass}")
    if(case STREQUAL "wrong")
      set(pfx_pass "the password")
    endif()
    # Not through run(): its arguments are a list, and a ";" would split them.
    execute_process(COMMAND ${OPENSSL} pkcs12 -export -passout "pass:${pfx_pass}" -inkey ${WORK}/key.pem
                            -in ${WORK}/cert.pem -out ${WORK}/${case}.pfx RESULT_VARIABLE rc ERROR_VARIABLE err)
    if(NOT rc EQUAL 0)
      fail("openssl pkcs12 (${case}) failed: ${err}")
    endif()
    if(case STREQUAL "unset")
      set(pass_env --unset=VANTRIX_SIGN_PASSWORD)
    else()
      set(pass_env "VANTRIX_SIGN_PASSWORD=${pass}")
    endif()
    set(tsa_cache "")
    set(tsa_env --unset=VANTRIX_SIGN_TIMESTAMP_URL)
    if(tsa_${case} STREQUAL "cache")
      set(tsa_cache ${tsa_url})
    elseif(tsa_${case} STREQUAL "environment")
      set(tsa_env VANTRIX_SIGN_TIMESTAMP_URL=${tsa_url})
    endif()
    set(ship ${WORK}/ship_${case})
    set(log ${WORK}/${case}.args)
    execute_process(
      COMMAND ${CMAKE_COMMAND} -E env "${pass_env}" ${tsa_env} VX_ARGS_LOG=${log} VX_REAL_OSSLSIGNCODE=${OSSLSIGNCODE}
              ${CMAKE_COMMAND} -DOUT=${ship} ${SHIP_ARGS} -DSIGN_PFX=${WORK}/${case}.pfx
              "-DSIGN_TIMESTAMP_URL=${tsa_cache}" -DOSSLSIGNCODE=${CMAKE_CURRENT_LIST_DIR}/osslsigncode_recorder.sh
              -P ${SHIP_SCRIPT}
      RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE out)
    if(case STREQUAL "wrong")
      if(rc EQUAL 0 OR NOT out MATCHES "osslsigncode_recorder.sh failed")
        fail("signing with a wrong password did not fail in osslsigncode (${rc}):\n${out}")
      endif()
      string(FIND "${out}" "${pass}" at)
      if(NOT at EQUAL -1)
        fail("the failure shows the password:\n${out}")
      endif()
    elseif(NOT rc EQUAL 0)
      fail("signing (${case}) failed (${rc}):\n${out}")
    endif()

    if(NOT EXISTS ${log})
      fail("signing (${case}) never ran osslsigncode:\n${out}")
    endif()
    # The whole record first: nothing below may split it on a password's ";".
    file(READ ${log} args)
    if(args MATCHES "arg: -pass\n")
      fail("the password is on osslsigncode's command line (${case}):\n${args}")
    endif()
    if(NOT pass STREQUAL "")
      string(FIND "${args}" "${pass}" at)
      if(NOT at EQUAL -1)
        fail("the password is on osslsigncode's command line (${case}):\n${args}")
      endif()
    endif()
    # Then each run of osslsigncode, one a module and the .msi.
    string(REPLACE "=== call\n" ";" calls "${args}")
    list(POP_FRONT calls)
    set(outs "")
    set(first_options "")
    foreach(call IN LISTS calls)
      expect_in("${call}" "osslsigncode's arguments (${case})" "arg: sign\n" "arg: -pkcs12\narg: ${WORK}/${case}.pfx\n")
      if(pass STREQUAL "")
        if(call MATCHES "-readpass")
          fail("an empty password (${case}) is still given to osslsigncode:\n${call}")
        endif()
      else()
        if(NOT call MATCHES "arg: -readpass\narg: ([^\n]*)\nmodes: ([0-7]+) ([0-7]+)\n")
          fail("the password does not reach osslsigncode through -readpass (${case}):\n${call}")
        endif()
        set(pass_file "${CMAKE_MATCH_1}")
        if(NOT CMAKE_MATCH_2 STREQUAL "600" OR NOT CMAKE_MATCH_3 STREQUAL "700")
          fail("the password file is not private (${case}): file ${CMAKE_MATCH_2}, folder ${CMAKE_MATCH_3}")
        endif()
        if(EXISTS "${pass_file}")
          fail("the password file ${pass_file} is left behind (${case})")
        endif()
      endif()
      if(tsa_${case})
        expect_in("${call}" "osslsigncode's arguments (${case})" "arg: -ts\narg: ${tsa_url}\n")
      elseif(call MATCHES "arg: -ts?\n")
        fail("a timestamp server is asked though none is named (${case}):\n${call}")
      endif()
      if(NOT call MATCHES "arg: -out\narg: ([^\n]*)\n")
        fail("osslsigncode is given no -out (${case}):\n${call}")
      endif()
      list(APPEND outs "${CMAKE_MATCH_1}")
      # Every file is signed alike: the same arguments but for its own files.
      string(REGEX REPLACE "arg: -(in|out)\narg: [^\n]*\n" "" options "${call}")
      if(first_options STREQUAL "")
        set(first_options "${options}")
      elseif(NOT options STREQUAL first_options)
        fail("the files are signed with different arguments (${case}):\n${first_options}\nand\n${options}")
      endif()
    endforeach()

    if(NOT case STREQUAL "wrong")
      # The .msi last, once nothing else is written into it.
      list(TRANSFORM modules PREPEND ${ship}/stage/ OUTPUT_VARIABLE shipped)
      list(APPEND shipped ${ship}/${PACKAGE_NAME}.msi)
      if(NOT outs STREQUAL shipped)
        fail("osslsigncode signed [${outs}], expected [${shipped}] in that order (${case})")
      endif()
      foreach(module IN LISTS shipped)
        run(${OSSLSIGNCODE} verify -CAfile ${WORK}/cert.pem -in ${module})
        expect_in("${run_out}" "osslsigncode verify (${case}, ${module})" "Signature verification: ok")
      endforeach()
    endif()
  endforeach()

  set(ship ${WORK}/ship_semicolon)
  set(zip ${ship}/${PACKAGE_NAME}.zip)
  check_zip(${ship} ${zip})
  foreach(module IN LISTS modules)
    check_module(${ship}/stage/${module})
    # An unsigned module must not verify: the checks above can fail.
    execute_process(COMMAND ${OSSLSIGNCODE} verify -CAfile ${WORK}/cert.pem -in ${SHIP}/stage/${module}
                    RESULT_VARIABLE rc OUTPUT_QUIET ERROR_QUIET)
    if(rc EQUAL 0)
      fail("the unsigned ${module} verifies as signed")
    endif()
  endforeach()
  check_msi(${ship} ${ship}/${PACKAGE_NAME}.msi)
  execute_process(COMMAND ${OSSLSIGNCODE} verify -CAfile ${WORK}/cert.pem -in ${SHIP}/${PACKAGE_NAME}.msi
                  RESULT_VARIABLE rc OUTPUT_QUIET ERROR_QUIET)
  if(rc EQUAL 0)
    fail("the unsigned ${PACKAGE_NAME}.msi verifies as signed")
  endif()
  set(SHIP ${ship})
  set(signature "VantrixPlugin.dll and VantrixLiveLink.exe are signed with Authenticode")
endif()

file(READ ${SHIP}/stage/INSTALL.txt note)
if(GENERATION STREQUAL "8_0")
  set(host "8.0 or earlier")
else()
  set(host "2019.1 or later")
endif()
# Each needle lies on one line of the note (its lines end in CRLF).
expect_in("${note}" "INSTALL.txt"
  "${signature}" "${PACKAGE_NAME}.zip holds four files" "  VantrixPlugin.dll  " "  VantrixLiveLink.exe  "
  "  settings.html  " "  INSTALL.txt  " "version ${VERSION}" "generation ${GENERATION}"
  "VantrixLiveLink.exe runs Vantrix's live-link library in a process of its" "cannot close VStitcher"
  "The plug-in starts it" "ends with VStitcher" "VANTRIX LIVE LINK FAILED\", check that"
  "which holds VantrixPlugin.dll.debug and VantrixLiveLink.exe.debug"
  "Copy VantrixPlugin.dll, VantrixLiveLink.exe and settings.html together" "The three files must stay"
  "Delete VantrixPlugin.dll, VantrixLiveLink.exe and settings.html together"
  "VStitcher ${host}" "About box"
  "Vantrix 8 or 9" "Vantrix 9\\Plugins\\VStitcher" "IncludeAvatar  REG_SZ" "TexturesDir    REG_SZ"
  "true" "false" "no menu entries" "sceneapi.log" "resource folder"
  "installed by" "  ${PACKAGE_NAME}.msi" "msiexec /i ${PACKAGE_NAME}.msi /qn" "PLUGINDIR=\"C:\\...\\Plugins\" INCLUDEAVATAR=true"
  "TEXTURESDIR=\"D:\\Textures\"" "msiexec /i <the newer .msi> /qn" "msiexec /x ${PACKAGE_NAME}.msi /qn" "/l*v"
  "a loaded DLL cannot be replaced" "HKEY_LOCAL_MACHINE\\SOFTWARE\\Orvane\\Vantrix 9\\Plugins\\VStitcher"
  "never under HKEY_CURRENT_USER" "A user's own value always wins" "writes only the user's values")
if(note MATCHES "or later, installed|8 or later|both files|holds three files|two files must|the file the DLL|@")
  fail("INSTALL.txt still holds an untrue or unfilled line")
endif()
if(NOT PACKAGE_NAME MATCHES "${GENERATION}")
  fail("the package name ${PACKAGE_NAME} does not name the host generation ${GENERATION}")
endif()
file(REMOVE_RECURSE ${WORK})
