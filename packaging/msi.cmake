# The per-machine Windows Installer package, for ship.cmake: the staged files
# into PLUGINDIR and the optional machine-wide presets, from VantrixPlugin.wxs.
# wixl builds it under faketime at the commit's time (the database and the
# summary stamp the clock); msibuild then sets what wixl 0.101 leaves out of
# the authoring. Every code in it comes from fixed inputs, so two builds of
# one commit give the same bytes.
# Uses ship.cmake's run() and fail(), and VERSION, GENERATION, PACKAGE_NAME,
# MSI_SOURCE, WIXL, MSIBUILD, FAKETIME.

# Found by every later version, so they stay as they are for ever. One for
# each host generation: a computer with both VStitchers keeps both plug-ins,
# and neither package takes the other for an older version of itself.
set(VX_MSI_UPGRADE_CODE_2019_1 5D7C2A3E-8F14-4B9A-A6E2-3C9F1B7D4E60)
set(VX_MSI_UPGRADE_CODE_8_0 A3E9C1F2-6B7D-4E58-9A0C-D2F4B6E81C37)
# The presets the plug-in reads for every user of the computer.
set(VX_MSI_PRESET_KEY "SOFTWARE\\Orvane\\Vantrix 9\\Plugins\\VStitcher")

# The package's own record of what it was given, read back by an upgrade or a
# repair that is not given it again.
function(vx_msi_own_key out generation)
  set(${out} "SOFTWARE\\Orvane\\VantrixPlugin-vstitcher${generation}" PARENT_SCOPE)
endfunction()

# make_msi(MSI STAGE EPOCH): STAGE holds the four files as they ship.
function(make_msi msi stage epoch)
  foreach(tool WIXL MSIBUILD FAKETIME)
    if(NOT ${tool})
      string(TOLOWER ${tool} name)
      fail("${name} is missing, which builds the .msi: run scripts/setup")
    endif()
  endforeach()
  set(upgrade_code ${VX_MSI_UPGRADE_CODE_${GENERATION}})
  if(upgrade_code STREQUAL "")
    fail("no upgrade code for the host generation ${GENERATION}")
  endif()
  vx_msi_own_key(own_key ${GENERATION})
  if(GENERATION STREQUAL "8_0")
    set(product_name "Vantrix for VStitcher 8.0")
  else()
    set(product_name "Vantrix for VStitcher 2019.1")
  endif()
  # major.minor.build as one number that orders like the versions (Windows
  # Installer allows 255.255.65535; its integers are signed 32-bit, so a major
  # version stays below 128).
  if(NOT VERSION MATCHES "^([0-9]+)\\.([0-9]+)\\.([0-9]+)$" OR CMAKE_MATCH_1 GREATER 127 OR CMAKE_MATCH_2 GREATER 255
     OR CMAKE_MATCH_3 GREATER 65535)
    fail("the version ${VERSION} is no Windows Installer version below 128.0.0")
  endif()
  math(EXPR version_number "(${CMAKE_MATCH_1} << 24) + (${CMAKE_MATCH_2} << 16) + ${CMAKE_MATCH_3}")
  # A version is a product of its own; the package code names these very bytes.
  string(UUID product_code NAMESPACE ${upgrade_code} NAME "product ${VERSION}" TYPE SHA1 UPPER)
  set(content "${VERSION} ${GENERATION}")
  foreach(file ${MSI_SOURCE} ${stage}/VantrixPlugin.dll ${stage}/VantrixLiveLink.exe ${stage}/settings.html
               ${stage}/INSTALL.txt)
    file(SHA256 ${file} digest)
    string(APPEND content " ${digest}")
  endforeach()
  string(UUID package_code NAMESPACE ${upgrade_code} NAME "package ${content}" TYPE SHA1 UPPER)

  # Frozen (no "@"), in UTC: every time wixl and msibuild write is the commit's.
  set(saved_epoch "$ENV{SOURCE_DATE_EPOCH}")
  set(ENV{SOURCE_DATE_EPOCH} ${epoch})
  string(TIMESTAMP when "%Y-%m-%d %H:%M:%S" UTC)
  set(ENV{SOURCE_DATE_EPOCH} "${saved_epoch}")
  set(at_commit ${CMAKE_COMMAND} -E env TZ=UTC ${FAKETIME} -f "${when}")

  file(REMOVE ${msi})
  # wixl takes the files' names relative to the folder it runs in.
  run(${CMAKE_COMMAND} -E chdir ${stage} ${at_commit} ${WIXL} -a x64 -D Version=${VERSION}
      -D VersionNumber=${version_number} -D PackageName=${PACKAGE_NAME} -D "ProductName=${product_name}" -D ProductCode=${product_code} -D UpgradeCode=${upgrade_code}
      -D "OwnKey=${own_key}" -D "PresetKey=${VX_MSI_PRESET_KEY}" -o ${msi} ${MSI_SOURCE})
  # What wixl ignores: a preset's value is written only when its property is
  # given; the public properties reach the installing service (secure); the
  # remembering actions are plain immediate property sets; the package code.
  # Not through run(): the lists below hold ";", which would split its arguments.
  set(secure "PLUGINDIR;INCLUDEAVATAR;TEXTURESDIR;PREVIOUSPLUGINDIR;PREVIOUSINCLUDEAVATAR;PREVIOUSTEXTURESDIR")
  string(APPEND secure ";PREVIOUSVERSIONNUMBER;WIX_DOWNGRADE_DETECTED;WIX_UPGRADE_DETECTED")
  execute_process(COMMAND ${at_commit} ${MSIBUILD} ${msi}
      -q "UPDATE Component SET Condition = 'INCLUDEAVATAR' WHERE Component = 'IncludeAvatar'"
      -q "UPDATE Component SET Condition = 'TEXTURESDIR' WHERE Component = 'TexturesDir'"
      -q "UPDATE Property SET Value = '${secure}' WHERE Property = 'SecureCustomProperties'"
      -q "UPDATE CustomAction SET Type = 51"
      -s "${product_name}" Orvane "x64;1033" "{${package_code}}"
    RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE out)
  if(NOT rc EQUAL 0)
    fail("${MSIBUILD} failed (${rc}):\n${out}")
  endif()
endfunction()
