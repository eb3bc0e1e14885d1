# Cross build for 64-bit Windows with Debian's clang and lld, on the MinGW-w64
# headers and runtime and on the libstdc++ and winpthreads of Debian's posix
# MinGW-w64 GCC: the same libraries as the GCC build, another compiler.
# Every folder is asked of that GCC, so none is written here.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(triple x86_64-w64-mingw32)
set(CMAKE_C_COMPILER clang)
set(CMAKE_CXX_COMPILER clang++)
set(CMAKE_C_COMPILER_TARGET x86_64-w64-windows-gnu)
set(CMAKE_CXX_COMPILER_TARGET x86_64-w64-windows-gnu)
set(CMAKE_RC_COMPILER ${triple}-windres)

set(gcc ${triple}-g++-posix)
function(vx_ask_gcc out)
  execute_process(COMMAND ${gcc} ${ARGN} OUTPUT_VARIABLE answer ERROR_VARIABLE errors RESULT_VARIABLE failed
                  OUTPUT_STRIP_TRAILING_WHITESPACE)
  if(failed)
    message(FATAL_ERROR "${gcc} ${ARGN} failed (is Debian's g++-mingw-w64-x86-64-posix installed?): ${errors}")
  endif()
  set(${out} "${answer}" PARENT_SCOPE)
  set(${out}_errors "${errors}" PARENT_SCOPE)
endfunction()

# Its own library folder (libgcc, libstdc++) ...
vx_ask_gcc(libgcc -print-libgcc-file-name)
get_filename_component(vx_gcc_lib_dir "${libgcc}" DIRECTORY)
# ... the MinGW-w64 runtime it links, whose folder above lib/ is the sysroot
# (its include/ the Windows headers) ...
vx_ask_gcc(winpthread -print-file-name=libwinpthread.a)
if(NOT IS_ABSOLUTE "${winpthread}")
  message(FATAL_ERROR "${gcc} knows no libwinpthread.a: install Debian's g++-mingw-w64-x86-64-posix")
endif()
get_filename_component(vx_mingw_root "${winpthread}/../.." REALPATH)
# ... and libstdc++'s headers: the C++ folders of its include search list.
vx_ask_gcc(ignored -v -E -x c++ /dev/null)
string(REGEX MATCH "#include <\\.\\.\\.> search starts here:\n(.*)\nEnd of search list" found "${ignored_errors}")
string(REPLACE "\n" ";" search "${CMAKE_MATCH_1}")
set(vx_cxx_include_dirs "")
foreach(dir IN LISTS search)
  string(STRIP "${dir}" dir)
  if(dir MATCHES "/c\\+\\+(/|$)")
    get_filename_component(dir "${dir}" REALPATH)
    list(APPEND vx_cxx_include_dirs "${dir}")
  endif()
endforeach()
if(NOT vx_cxx_include_dirs)
  message(FATAL_ERROR "${gcc} names no libstdc++ include folder")
endif()

# The sysroot keeps the build machine's own headers out of the search. clang
# is told of libstdc++ here: it looks for one only beside a GCC it recognises.
set(CMAKE_SYSROOT "${vx_mingw_root}")
set(CMAKE_CXX_STANDARD_INCLUDE_DIRECTORIES ${vx_cxx_include_dirs})
set(CMAKE_FIND_ROOT_PATH "${vx_mingw_root}")
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
# Nothing from the MinGW runtime may be needed at run time beside the module.
# std::thread needs winpthreads, which GCC's driver adds by itself and clang's
# does not; lld takes libraries in any order, so it may come first.
set(vx_link "-fuse-ld=lld -static -L${vx_gcc_lib_dir} -lpthread")
set(CMAKE_EXE_LINKER_FLAGS_INIT "${vx_link}")
set(CMAKE_SHARED_LINKER_FLAGS_INIT "${vx_link}")
set(CMAKE_MODULE_LINKER_FLAGS_INIT "${vx_link}")
