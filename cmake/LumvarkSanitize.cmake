# lv_sanitize_coroutines(): call once, after every target is defined. In the sanitizer
# build with clang 14, leaves -fsanitize=function out of every source file that holds a
# coroutine, in any target of any folder.
#
# Why: clang 14 cannot compile coroutines under -fsanitize=function. The check puts the
# function's type, as an offset to its type info, in front of each function; the parts a
# coroutine is split into can land in another section than that type info, and the build
# stops with "error: Cannot represent a difference across sections". Every other UBSan
# check stays on for these files, and -fsanitize=function for all the others.
function(lv_sanitize_coroutines)
  if(NOT LUMVARK_SANITIZE OR CMAKE_CXX_COMPILER_VERSION VERSION_GREATER_EQUAL 15)
    return()
  endif()
  set(folders ${CMAKE_SOURCE_DIR})
  while(folders)
    list(POP_FRONT folders folder)
    get_property(children DIRECTORY ${folder} PROPERTY SUBDIRECTORIES)
    list(APPEND folders ${children})
    get_property(targets DIRECTORY ${folder} PROPERTY BUILDSYSTEM_TARGETS)
    foreach(target ${targets})
      get_target_property(sources ${target} SOURCES)
      if(NOT sources)
        continue()
      endif()
      get_target_property(base ${target} SOURCE_DIR)
      foreach(source ${sources})
        get_filename_component(path ${source} ABSOLUTE BASE_DIR ${base})
        if(NOT path MATCHES "\\.cpp$" OR NOT EXISTS ${path})
          continue()
        endif()
        # Coroutines written here, or, in tests, brought in through any chain of helper headers
        # that define them inline: every test source is left out of the function check.
        file(STRINGS ${path} hits REGEX "co_await|co_return|QCoro|taskwait\\.h|sessiontesting\\.h|hosttesting\\.h")
        if(hits OR path MATCHES "^${CMAKE_SOURCE_DIR}/tests/")
          set_property(SOURCE ${path} DIRECTORY ${folder} APPEND PROPERTY COMPILE_OPTIONS -fno-sanitize=function)
        endif()
      endforeach()
    endforeach()
  endwhile()
endfunction()
