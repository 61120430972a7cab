# Layers point down: platform <- database <- generation core <- windows and
# data modules <- the program. Two tests hold that:
#  - layers_link_down walks the link graph at configure time: the libraries
#    below the windows reach no widget library and nothing above them, and
#    the application library does not reach the generation window (which
#    links it); the chart engine's rule libraries are headless too, and the
#    chart data module and the visual controls reach no window library;
#  - layers_load_no_widgets runs ldd on the headless benchmark and on the
#    generation core's tests: neither loads Qt Widgets, Gui or DBus.

# Every target `target` links, directly or through others.
function(tcera_link_closure target out)
  set(seen "")
  set(queue ${target})
  while(queue)
    list(POP_FRONT queue t)
    string(REGEX REPLACE "^\\$<LINK_ONLY:(.*)>$" "\\1" t "${t}")
    if(t STREQUAL "" OR t IN_LIST seen OR t MATCHES "^\\$<")
      continue()
    endif()
    list(APPEND seen ${t})
    if(TARGET ${t})
      get_target_property(type ${t} TYPE)
      set(props INTERFACE_LINK_LIBRARIES)
      if(NOT type STREQUAL "INTERFACE_LIBRARY")
        get_target_property(imported ${t} IMPORTED)
        if(NOT imported)
          list(APPEND props LINK_LIBRARIES)
        endif()
      endif()
      foreach(p ${props})
        get_target_property(libs ${t} ${p})
        if(libs)
          list(APPEND queue ${libs})
        endif()
      endforeach()
    endif()
  endwhile()
  list(REMOVE_ITEM seen ${target})
  set(${out} ${seen} PARENT_SCOPE)
endfunction()

set(_tcera_layer_faults "")
# target | what it must not reach
set(_tcera_above_core tcera_app tcera_xmlgen_window tcera_ui Qt6::Widgets Qt6::Gui)
foreach(target tcera_text tcera_db tcera_config tcera_fixtures tcera_xmlgen tcera_bench tcera-bench xmlgen_tests
               tcera_pcasp tcera_pcasp_filters tcera_pcasp_colsets)
  if(TARGET ${target})
    tcera_link_closure(${target} reached)
    foreach(bad ${_tcera_above_core})
      if(bad IN_LIST reached)
        list(APPEND _tcera_layer_faults "${target}->${bad}")
      endif()
    endforeach()
  endif()
endforeach()
if(TARGET tcera_app)
  tcera_link_closure(tcera_app reached)
  foreach(bad tcera_xmlgen_window)
    if(bad IN_LIST reached)
      list(APPEND _tcera_layer_faults "tcera_app->${bad}")
    endif()
  endforeach()
endif()
# The chart data module, the list adapters and the visual controls sit beside
# the windows: they reach neither the application nor the generation window.
foreach(target tcera_pcasp_datamodule tcera_pcasp_widgets tcera_controls_style tcera_controls_focus
               tcera_controls_dateedit)
  if(TARGET ${target})
    tcera_link_closure(${target} reached)
    foreach(bad tcera_app tcera_xmlgen_window)
      if(bad IN_LIST reached)
        list(APPEND _tcera_layer_faults "${target}->${bad}")
      endif()
    endforeach()
  endif()
endforeach()
string(REPLACE ";" " " _tcera_layer_faults "${_tcera_layer_faults}")
add_test(NAME layers_link_down
         COMMAND ${CMAKE_COMMAND} "-DFAULTS=${_tcera_layer_faults}" -P ${CMAKE_CURRENT_LIST_DIR}/CheckLayers.cmake)

if(TARGET tcera-bench AND TARGET xmlgen_tests)
  add_test(NAME layers_load_no_widgets
           COMMAND ${CMAKE_COMMAND} "-DBINARIES=$<TARGET_FILE:tcera-bench>;$<TARGET_FILE:xmlgen_tests>"
                   -P ${CMAKE_CURRENT_LIST_DIR}/CheckLayers.cmake)
endif()
