# Compile settings for the project's own targets (not for third-party code).
function(stimmwaage_defaults target)
  if(STIMMWAAGE_FUZZ)
    # clang warns where g++ does not; the fuzz build is for finding faults, not for warnings.
    target_compile_options(${target} PRIVATE -Wall -Wextra)
    target_compile_options(${target} PRIVATE -fsanitize=fuzzer-no-link,address,undefined -fno-omit-frame-pointer
                           -fno-sanitize-recover=undefined)
    target_link_options(${target} PRIVATE -fsanitize=address,undefined)
    return()
  endif()
  target_compile_options(${target} PRIVATE -Wall -Wextra -Werror)
  if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND CMAKE_CXX_COMPILER_VERSION VERSION_LESS 13)
    # g++ 12 reports false -Wrestrict warnings inside std::string at -O3 (GCC bug 105329).
    target_compile_options(${target} PRIVATE -Wno-error=restrict)
  endif()
  if(STIMMWAAGE_TSAN)
    target_compile_options(${target} PRIVATE -fsanitize=thread -fno-omit-frame-pointer)
    target_link_options(${target} PRIVATE -fsanitize=thread)
  endif()
  if(STIMMWAAGE_SANITIZE)
    target_compile_options(${target} PRIVATE -fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
    target_link_options(${target} PRIVATE -fsanitize=address,undefined)
  endif()
endfunction()

# Collects the sources of a folder (new files are picked up on the next build).
function(stimmwaage_sources out folder)
  file(GLOB_RECURSE found CONFIGURE_DEPENDS "${folder}/*.cpp")
  list(FILTER found EXCLUDE REGEX "/main\\.cpp$")
  if(NOT found)
    # A module whose folder holds no sources yet still builds as an (empty) library.
    string(MAKE_C_IDENTIFIER "${folder}" id)
    set(placeholder "${CMAKE_BINARY_DIR}/empty/${id}.cpp")
    file(WRITE "${placeholder}" "namespace { [[maybe_unused]] int ${id}_placeholder = 0; }\n")
    set(found "${placeholder}")
  endif()
  set(${out} ${found} PARENT_SCOPE)
endfunction()
