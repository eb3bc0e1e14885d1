cmake_minimum_required(VERSION 3.25)
# What a designer receives: the install tree and the zip hold the module, its
# settings page and the install note, at the top, and nothing else.
# In: BUILD_DIR, CPACK, WORK (emptied), VERSION, DLL, SETTINGS_PAGE, NOTE.
set(expected INSTALL.txt VantrixPlugin.dll settings.html)
set(source_INSTALL.txt ${NOTE})
set(source_VantrixPlugin.dll ${DLL})
set(source_settings.html ${SETTINGS_PAGE})

# Every file below `dir`, and each the same as the one built or written.
function(expect_tree dir what)
  file(GLOB_RECURSE found RELATIVE ${dir} LIST_DIRECTORIES true ${dir}/*)
  list(SORT found)
  if(NOT found STREQUAL expected)
    message(FATAL_ERROR "${what} holds [${found}], expected [${expected}]")
  endif()
  foreach(name IN LISTS expected)
    execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files ${dir}/${name} ${source_${name}} RESULT_VARIABLE differ)
    if(differ)
      message(FATAL_ERROR "${what}: ${name} differs from ${source_${name}}")
    endif()
  endforeach()
endfunction()

file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK}/unpacked)

execute_process(COMMAND ${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix ${WORK}/prefix
                RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE out)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "cmake --install failed:\n${out}")
endif()
expect_tree(${WORK}/prefix "the install tree")

# The project's package settings on the tree just installed: left to itself,
# cpack would first build the whole tree again, which a test must not do.
execute_process(COMMAND ${CPACK} --config ${BUILD_DIR}/CPackConfig.cmake -B ${WORK}/package
                -D CPACK_INSTALL_CMAKE_PROJECTS= -D "CPACK_INSTALLED_DIRECTORIES=${WORK}/prefix;/"
                RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE out)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "cpack failed:\n${out}")
endif()
file(GLOB zips RELATIVE ${WORK}/package ${WORK}/package/*.zip)
if(NOT zips STREQUAL "VantrixPlugin-${VERSION}-win64.zip")
  message(FATAL_ERROR "cpack made [${zips}], expected VantrixPlugin-${VERSION}-win64.zip")
endif()
set(zip ${WORK}/package/${zips})

execute_process(COMMAND ${CMAKE_COMMAND} -E tar tf ${zip} OUTPUT_VARIABLE listing RESULT_VARIABLE rc)
string(STRIP "${listing}" listing)
string(REPLACE "\n" ";" members "${listing}")
list(SORT members)
if(NOT rc EQUAL 0 OR NOT members STREQUAL expected)
  message(FATAL_ERROR "${zips} holds [${members}], expected [${expected}]")
endif()
execute_process(COMMAND ${CMAKE_COMMAND} -E tar xf ${zip} WORKING_DIRECTORY ${WORK}/unpacked)
expect_tree(${WORK}/unpacked "${zips}")

file(REMOVE_RECURSE ${WORK})
message(STATUS "${zips}: ${members}")
