# One static library per layer of src/. A layer links only the layers below
# it; its link check links every object of the layer against those layers
# alone, so a call into a layer above fails with an undefined reference.
#
# tavolin_add_layer(NAME ROOT dir DIRS folder... [BELOW layer...])
#   NAME   the library target; NAME_link_check is its check executable
#   ROOT   the folder that holds the layer's folders (the include root)
#   DIRS   the folders of the layer; each folder's *.cpp files are globbed
#   BELOW  the layer libraries this layer may use
set(TAVOLIN_LAYER_CHECK_MAIN ${CMAKE_CURRENT_LIST_DIR}/layer_link_check.cpp)

function(tavolin_add_layer name)
  cmake_parse_arguments(layer "" "ROOT" "DIRS;BELOW" ${ARGN})
  set(sources "")
  foreach(dir ${layer_DIRS})
    file(GLOB dir_sources CONFIGURE_DEPENDS ${layer_ROOT}/${dir}/*.cpp)
    list(APPEND sources ${dir_sources})
  endforeach()
  add_library(${name} STATIC ${sources})
  target_include_directories(${name} PUBLIC ${layer_ROOT})
  target_link_libraries(${name} PUBLIC ${layer_BELOW} Threads::Threads)

  # What the layer links (the layers below and any outside library added to
  # it later, such as a package found by pkg-config), never a layer above.
  add_executable(${name}_link_check ${TAVOLIN_LAYER_CHECK_MAIN} $<TARGET_OBJECTS:${name}>)
  target_link_libraries(${name}_link_check PRIVATE $<TARGET_PROPERTY:${name},INTERFACE_LINK_LIBRARIES>)
endfunction()
