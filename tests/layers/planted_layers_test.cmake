# Builds the planted tree in WORK: the layers that keep the order link, the
# one with an upward call must fail to link naming the function it calls.
# Usage: cmake -DLAYERS=TavolinLayers.cmake -DWORK=dir -P planted_layers_test.cmake
get_filename_component(here ${CMAKE_SCRIPT_MODE_FILE} DIRECTORY)
file(REMOVE_RECURSE ${WORK})
execute_process(COMMAND ${CMAKE_COMMAND} -S ${here} -B ${WORK} -DTAVOLIN_LAYERS=${LAYERS}
                RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE out)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "the planted tree does not configure:\n${out}")
endif()
execute_process(COMMAND ${CMAKE_COMMAND} --build ${WORK} --target high_link_check low_link_check
                RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE out)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "layers in order fail to link:\n${out}")
endif()
execute_process(COMMAND ${CMAKE_COMMAND} --build ${WORK} --target leak_link_check
                RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE out)
if(status EQUAL 0)
  message(FATAL_ERROR "an upward call linked:\n${out}")
endif()
if(NOT out MATCHES "undefined reference to `High\\(\\)'")
  message(FATAL_ERROR "the upward call failed for another reason:\n${out}")
endif()
message(STATUS "the upward call to High() fails to link")
