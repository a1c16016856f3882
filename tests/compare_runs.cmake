# Runs PROGRAM twice, with the sanitizer's allocator filling new memory with
# 0x00 and then with 0xFF, and fails unless both runs write the same output.
#   cmake -DPROGRAM=... -DOUTPUT=... -P compare_runs.cmake
set(options "$ENV{ASAN_OPTIONS}")
foreach(fill 0 255)
  set(ENV{ASAN_OPTIONS} "${options}:malloc_fill_byte=${fill}:max_malloc_fill_size=1073741824")
  execute_process(COMMAND ${PROGRAM} ${OUTPUT}.${fill} RESULT_VARIABLE result)
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "${PROGRAM} with new memory filled with ${fill} failed: ${result}")
  endif()
endforeach()
execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files ${OUTPUT}.0 ${OUTPUT}.255 RESULT_VARIABLE differ)
if(differ)
  execute_process(COMMAND diff ${OUTPUT}.0 ${OUTPUT}.255)
  message(FATAL_ERROR "the output depends on what new memory held")
endif()
