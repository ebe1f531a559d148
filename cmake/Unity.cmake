# Batched (unity) compilation: included by the game's project and by fuzz/, a project of its own.
# Most of a clean build is parsing the same heavy headers (json, spdlog, glm, gtest) for small
# files: compiling each target's sources in batches roughly halves it. Off for quick rebuilds of
# one file while iterating (-DIRONWING_UNITY=OFF).
option(IRONWING_UNITY "Compile each target's sources in batches (unity build)" ON)
set(IRONWING_UNITY_BATCH 16 CACHE STRING "Sources per batch of the unity build")
if(IRONWING_UNITY)
  set(CMAKE_UNITY_BUILD ON)
  set(CMAKE_UNITY_BUILD_BATCH_SIZE ${IRONWING_UNITY_BATCH})
endif()

# Every component file registers its type in a file-local `static const auto reg`; in a batch the
# files share one translation unit, so `reg` is renamed per file (no header uses that name).
function(ironwing_unity_names dir)
  get_property(targets DIRECTORY "${dir}" PROPERTY BUILDSYSTEM_TARGETS)
  foreach(t IN LISTS targets)
    get_target_property(unity ${t} UNITY_BUILD)
    if(unity)
      set_target_properties(${t} PROPERTIES
        UNITY_BUILD_UNIQUE_ID IW_UNITY_FILE
        UNITY_BUILD_CODE_BEFORE_INCLUDE
          "#define IW_UNITY_NAME2(a, b) a##_##b\n#define IW_UNITY_NAME(a, b) IW_UNITY_NAME2(a, b)\n#define reg IW_UNITY_NAME(reg, IW_UNITY_FILE)"
        UNITY_BUILD_CODE_AFTER_INCLUDE "#undef reg")
    endif()
  endforeach()
  get_property(subdirs DIRECTORY "${dir}" PROPERTY SUBDIRECTORIES)
  foreach(sub IN LISTS subdirs)
    ironwing_unity_names("${sub}")
  endforeach()
endfunction()
if(IRONWING_UNITY)
  cmake_language(DEFER DIRECTORY "${CMAKE_CURRENT_SOURCE_DIR}" CALL ironwing_unity_names "${CMAKE_CURRENT_SOURCE_DIR}")
endif()

# ironwing_unity_sets(TARGET DIR "FILE FILE..." ...): a target whose files do not all go together.
# Each quoted set (paths under DIR, without .cpp) becomes a batch of its own, for files whose
# file-local names are the same as another file's (`using H = ...`, click(), kFrame): no two files
# of a set share one. The target's other files are batched as usual.
function(ironwing_unity_sets target dir)
  if(NOT IRONWING_UNITY)
    return()
  endif()
  set(listed)
  set(i 0)
  foreach(set IN LISTS ARGN)
    separate_arguments(files UNIX_COMMAND "${set}")
    list(TRANSFORM files PREPEND "${dir}/")
    list(TRANSFORM files APPEND ".cpp")
    set_source_files_properties(${files} PROPERTIES UNITY_GROUP "set${i}")
    list(APPEND listed ${files})
    math(EXPR i "${i} + 1")
  endforeach()
  get_target_property(sources ${target} SOURCES)
  set(n 0)
  foreach(src IN LISTS sources)
    if(NOT src IN_LIST listed)
      set(batch 0) # a batch size of 0 puts all of them in one
      if(IRONWING_UNITY_BATCH GREATER 0)
        math(EXPR batch "${n} / ${IRONWING_UNITY_BATCH}")
      endif()
      set_source_files_properties("${src}" PROPERTIES UNITY_GROUP "batch${batch}")
      math(EXPR n "${n} + 1")
    endif()
  endforeach()
  set_target_properties(${target} PROPERTIES UNITY_BUILD_MODE GROUP)
endfunction()
