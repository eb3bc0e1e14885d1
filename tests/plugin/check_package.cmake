cmake_minimum_required(VERSION 3.25)
# What a designer receives. The install tree and the zip hold the stripped
# module, its settings page and the install note, and nothing else; the module
# carries no debug information and no build path, only a debug link to the
# symbols zip, and is no larger than 1.5 MiB; the note tells the truth about
# the package. With SIGN=1 the package is made again with a throwaway
# certificate and the signature must verify.
# In: BUILD_DIR, WORK (emptied), SHIP (the build's ship folder), PACKAGE_NAME,
#     VERSION, GENERATION, DLL (the linked module), PAGE, SOURCE_DIR, OBJDUMP,
#     SIGN, OPENSSL, OSSLSIGNCODE, SHIP_SCRIPT, SHIP_ARGS.
set(expected INSTALL.txt VantrixPlugin.dll settings.html)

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
  string(REPLACE "\n" ";" members "${listing}")
  if(NOT members STREQUAL "VantrixPlugin.dll;settings.html;INSTALL.txt")
    fail("${zip} holds [${members}], expected VantrixPlugin.dll, settings.html, INSTALL.txt in that order")
  endif()
  file(MAKE_DIRECTORY ${WORK}/unpacked)
  run(unzip -q -o ${zip} -d ${WORK}/unpacked)
  expect_tree(${WORK}/unpacked ${ship}/stage "${zip}")
endfunction()

# The shipped module: stripped, linked to its symbols, no build folder named inside.
function(check_module dll)
  run(${OBJDUMP} -h ${dll})
  if(run_out MATCHES "\\.debug_")
    fail("${dll} still carries debug sections")
  endif()
  if(NOT run_out MATCHES "\\.gnu_debuglink")
    fail("${dll} has no debug link to its symbols")
  endif()
  file(SIZE ${dll} size)
  if(size GREATER 1572864)
    fail("${dll} is ${size} bytes, more than 1.5 MiB")
  endif()
  foreach(folder ${SOURCE_DIR} ${BUILD_DIR})
    file(STRINGS ${dll} paths REGEX "${folder}")
    if(paths)
      fail("${dll} names the build folder ${folder}: ${paths}")
    endif()
  endforeach()
  message(STATUS "${dll}: ${size} bytes")
endfunction()

file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK})
set(zip ${SHIP}/${PACKAGE_NAME}.zip)

if(NOT SIGN)
  run(${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix ${WORK}/prefix)
  expect_tree(${WORK}/prefix ${SHIP}/stage "the install tree")
  check_zip(${SHIP} ${zip})
  check_module(${SHIP}/stage/VantrixPlugin.dll)
  # The symbols belong to this very module: the debug link names them.
  run(unzip -Z1 ${SHIP}/${PACKAGE_NAME}-symbols.zip)
  string(STRIP "${run_out}" symbols)
  if(NOT symbols STREQUAL "VantrixPlugin.dll.debug")
    fail("the symbols zip holds [${symbols}]")
  endif()
  run(${OBJDUMP} -h ${SHIP}/VantrixPlugin.dll.debug)
  if(NOT run_out MATCHES "\\.debug_info")
    fail("the symbols file holds no debug information")
  endif()
  set(signature "NOT signed")
else()
  # A throwaway certificate, made here and used once.
  set(ship ${WORK}/ship)
  run(${OPENSSL} req -x509 -newkey rsa:2048 -nodes -days 2 -subj "/CN=Vantrix test signer"
      -keyout ${WORK}/key.pem -out ${WORK}/cert.pem)
  run(${OPENSSL} pkcs12 -export -passout pass:throwaway -inkey ${WORK}/key.pem -in ${WORK}/cert.pem
      -out ${WORK}/signer.pfx)
  run(${CMAKE_COMMAND} -E env VANTRIX_SIGN_PASSWORD=throwaway
      ${CMAKE_COMMAND} -DDLL=${DLL} -DOUT=${ship} ${SHIP_ARGS} -DSIGN_PFX=${WORK}/signer.pfx -P ${SHIP_SCRIPT})
  set(zip ${ship}/${PACKAGE_NAME}.zip)
  check_zip(${ship} ${zip})
  check_module(${ship}/stage/VantrixPlugin.dll)
  run(${OSSLSIGNCODE} verify -CAfile ${WORK}/cert.pem -in ${ship}/stage/VantrixPlugin.dll)
  expect_in("${run_out}" "osslsigncode verify" "Signature verification: ok")
  # An unsigned module must not verify: the check above can fail.
  execute_process(COMMAND ${OSSLSIGNCODE} verify -CAfile ${WORK}/cert.pem -in ${SHIP}/stage/VantrixPlugin.dll
                  RESULT_VARIABLE rc OUTPUT_QUIET ERROR_QUIET)
  if(rc EQUAL 0)
    fail("the unsigned module verifies as signed")
  endif()
  set(SHIP ${ship})
  set(signature "is signed with Authenticode")
endif()

file(READ ${SHIP}/stage/INSTALL.txt note)
if(GENERATION STREQUAL "8_0")
  set(host "8.0 or earlier")
else()
  set(host "2019.1 or later")
endif()
expect_in("${note}" "INSTALL.txt"
  "${signature}" "${PACKAGE_NAME}.zip holds three files" "VantrixPlugin.dll" "settings.html" "INSTALL.txt  "
  "version ${VERSION}" "generation ${GENERATION}" "VStitcher ${host}" "About box"
  "Vantrix 8 or 9" "Vantrix 9\\Plugins\\VStitcher" "IncludeAvatar  REG_SZ" "TexturesDir    REG_SZ"
  "true" "false" "no menu entries" "sceneapi.log" "resource folder")
if(note MATCHES "or later, installed|8 or later|both files|@")
  fail("INSTALL.txt still holds an untrue or unfilled line")
endif()
if(NOT PACKAGE_NAME MATCHES "${GENERATION}")
  fail("the package name ${PACKAGE_NAME} does not name the host generation ${GENERATION}")
endif()
file(REMOVE_RECURSE ${WORK})
