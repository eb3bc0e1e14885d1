cmake_minimum_required(VERSION 3.25)
# Makes what ships from the linked modules: the plug-in's DLL and its live-link
# helper, each stripped (and, with a certificate, signed) with a debug link to
# its symbols; the install note, the zip, a symbols zip and the .msi (signed
# last, with the same certificate). Two runs on one commit give the same
# bytes: times come from the commit, zip entries have fixed times, modes and
# order, and msi.cmake fixes the package's codes.
# In: DLL, HELPER, PAGE, NOTE_TEMPLATE, OUT, PACKAGE_NAME, VERSION, GENERATION,
#     SOURCE_DIR, OBJCOPY, STRIP, ZIP, OSSLSIGNCODE, MSI_SOURCE, WIXL, MSIBUILD,
#     FAKETIME, SIGN_PFX and SIGN_TIMESTAMP_URL (both may be empty).
# Signing: SIGN_PFX, else the environment's VANTRIX_SIGN_PFX, names a PKCS#12
# file; its password is read from VANTRIX_SIGN_PASSWORD (never cached). A
# timestamp server, SIGN_TIMESTAMP_URL else VANTRIX_SIGN_TIMESTAMP_URL, is asked
# only when one is named.

# Stops the run. The password's file goes first, so no failure leaves it behind.
function(fail)
  if(NOT pass_dir STREQUAL "")
    file(REMOVE_RECURSE "${pass_dir}")
  endif()
  message(FATAL_ERROR ${ARGN})
endfunction()

function(run)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE out)
  if(NOT rc EQUAL 0)
    list(GET ARGN 0 tool)
    fail("${tool} failed (${rc}):\n${out}")
  endif()
endfunction()

# The commit's time, so a rebuild of the same commit stamps the same time.
if(DEFINED ENV{SOURCE_DATE_EPOCH})
  set(epoch $ENV{SOURCE_DATE_EPOCH})
else()
  execute_process(COMMAND git -C ${SOURCE_DIR} log -1 --format=%ct
                  RESULT_VARIABLE rc OUTPUT_VARIABLE epoch ERROR_QUIET OUTPUT_STRIP_TRAILING_WHITESPACE)
  if(NOT rc EQUAL 0 OR epoch STREQUAL "")
    set(epoch 315532800)  # not a git checkout: 1980-01-01, the earliest time a zip holds
  endif()
endif()

set(pfx "${SIGN_PFX}")
if(pfx STREQUAL "" AND DEFINED ENV{VANTRIX_SIGN_PFX})
  set(pfx "$ENV{VANTRIX_SIGN_PFX}")
endif()

set(stage ${OUT}/stage)
set(pass_dir "")
file(REMOVE_RECURSE ${OUT})
file(MAKE_DIRECTORY ${stage})
get_filename_component(dll_name ${DLL} NAME)
get_filename_component(helper_name ${HELPER} NAME)

set(signing FALSE)
if(NOT pfx STREQUAL "")
  set(signing TRUE)
  if(NOT OSSLSIGNCODE)
    fail("a signing certificate is configured but osslsigncode is missing: run scripts/setup")
  endif()
  set(tsa "${SIGN_TIMESTAMP_URL}")
  if(tsa STREQUAL "" AND DEFINED ENV{VANTRIX_SIGN_TIMESTAMP_URL})
    set(tsa "$ENV{VANTRIX_SIGN_TIMESTAMP_URL}")
  endif()
  set(tsa_args "")
  if(tsa MATCHES ";")
    fail("the timestamp URL holds a \";\": write it as %3B")
  elseif(NOT tsa STREQUAL "")
    # RFC 3161: Windows keeps trusting the signature after the certificate expires.
    set(tsa_args -ts ${tsa})
  endif()
  # The password goes to osslsigncode in a file only we can read (never on its
  # command line, where other users see it), and not at all when it is empty.
  # One file serves everything signed; it is removed once the .msi is.
  set(pass_args "")
  if(NOT "$ENV{VANTRIX_SIGN_PASSWORD}" STREQUAL "")
    # mktemp -d makes the folder owner-only at once, so the file is private before it holds anything.
    execute_process(COMMAND mktemp -d ${OUT}/sign.XXXXXX RESULT_VARIABLE rc OUTPUT_VARIABLE made
                    ERROR_VARIABLE err OUTPUT_STRIP_TRAILING_WHITESPACE)
    if(NOT rc EQUAL 0)
      fail("mktemp failed (${rc}): ${err}")
    endif()
    set(pass_dir "${made}")
    set(pass_file ${pass_dir}/password)
    file(TOUCH ${pass_file})
    file(CHMOD ${pass_file} PERMISSIONS OWNER_READ OWNER_WRITE)
    file(WRITE ${pass_file} "$ENV{VANTRIX_SIGN_PASSWORD}")
    set(pass_args -readpass ${pass_file})
  endif()
  # -time: the signing time is the commit's, so the signed file is reproducible too
  # (a timestamp server's answer is not: a timestamped module differs on every run).
  set(sign_args ${pass_args} ${tsa_args} -h sha256 -n "Vantrix for VStitcher" -time ${epoch})
endif()

# binutils stamps the PE files it writes with the time it runs, unless told the commit's.
set(stamp ${CMAKE_COMMAND} -E env SOURCE_DATE_EPOCH=${epoch})

# Signs `from` into `to` with the configured certificate, the same way for each file.
function(sign from to)
  # Not through run(): its arguments are a list, and a ";" in the certificate's path would split it.
  execute_process(COMMAND ${OSSLSIGNCODE} sign -pkcs12 "${pfx}" ${sign_args} -in ${from} -out ${to}
                  RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE out)
  if(NOT rc EQUAL 0)
    fail("${OSSLSIGNCODE} failed (${rc}):\n${out}")
  endif()
endfunction()

# One linked module as it ships, into the stage folder: its symbols kept apart
# in OUT/<name>.debug, the module stripped and linked to them, and signed when
# a certificate is configured.
function(ship_module module)
  get_filename_component(name ${module} NAME)
  set(debug ${OUT}/${name}.debug)
  set(stripped ${OUT}/${name}.stripped)
  set(linked ${OUT}/${name}.linked)
  run(${stamp} ${OBJCOPY} --only-keep-debug ${module} ${debug})
  run(${stamp} ${STRIP} --strip-all -o ${stripped} ${module})
  run(${stamp} ${OBJCOPY} --add-gnu-debuglink=${debug} ${stripped} ${linked})
  if(signing)
    sign(${linked} ${stage}/${name})
  else()
    file(RENAME ${linked} ${stage}/${name})
  endif()
  file(REMOVE ${stripped} ${linked})
endfunction()
ship_module(${DLL})
ship_module(${HELPER})

if(signing)
  set(VX_SIGNATURE_NOTE "
${dll_name} and ${helper_name} are signed with Authenticode
(Properties -> Digital Signatures shows the publisher).
")
else()
  set(VX_SIGNATURE_NOTE "
This build is NOT signed: ${dll_name} and ${helper_name} carry no
Authenticode signature, and Windows shows no publisher for them. Ask for a
signed build if your computers accept signed modules only.
")
endif()

set(VX_VERSION ${VERSION})
set(VX_GENERATION ${GENERATION})
set(VX_PACKAGE_NAME ${PACKAGE_NAME})
if(GENERATION STREQUAL "8_0")
  set(VX_HOST_RANGE "8.0 or earlier")
  set(VX_HOST_EXAMPLE "8.0.120")
else()
  set(VX_HOST_RANGE "2019.1 or later")
  set(VX_HOST_EXAMPLE "2019.1.340")
endif()
set(title "Vantrix plug-in for VStitcher ${VX_VERSION}, for VStitcher ${VX_HOST_RANGE}")
string(LENGTH "${title}" n)
string(REPEAT "=" ${n} VX_TITLE_RULE)
configure_file(${NOTE_TEMPLATE} ${stage}/INSTALL.txt @ONLY NEWLINE_STYLE CRLF)
configure_file(${PAGE} ${stage}/settings.html COPYONLY)

# zip in UTC, without extra attributes (-X: no owner ids), names in a fixed order.
function(make_zip zip dir)
  foreach(name IN LISTS ARGN)
    file(CHMOD ${dir}/${name} PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
    run(touch -d @${epoch} ${dir}/${name})
  endforeach()
  file(REMOVE ${zip})
  execute_process(COMMAND ${CMAKE_COMMAND} -E env TZ=UTC ${ZIP} -X -D -q -9 ${zip} ${ARGN}
                  WORKING_DIRECTORY ${dir} RESULT_VARIABLE rc ERROR_VARIABLE err)
  if(NOT rc EQUAL 0)
    fail("zip failed (${rc}): ${err}")
  endif()
endfunction()
make_zip(${OUT}/${PACKAGE_NAME}.zip ${stage} ${dll_name} ${helper_name} settings.html INSTALL.txt)
make_zip(${OUT}/${PACKAGE_NAME}-symbols.zip ${OUT} ${dll_name}.debug ${helper_name}.debug)

# The .msi last, from the files the zip holds; signed after everything else
# has been written into it, which a signature must cover.
include(${CMAKE_CURRENT_LIST_DIR}/msi.cmake)
if(signing)
  make_msi(${OUT}/${PACKAGE_NAME}.unsigned.msi ${stage} ${epoch})
  sign(${OUT}/${PACKAGE_NAME}.unsigned.msi ${OUT}/${PACKAGE_NAME}.msi)
  file(REMOVE ${OUT}/${PACKAGE_NAME}.unsigned.msi)
else()
  make_msi(${OUT}/${PACKAGE_NAME}.msi ${stage} ${epoch})
endif()
# Removed as soon as signing ends (a run that is killed leaves it behind,
# owner-only, until the next run empties OUT).
if(NOT pass_dir STREQUAL "")
  file(REMOVE_RECURSE "${pass_dir}")
endif()
