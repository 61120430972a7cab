# Layers point down: platform <- database <- the generation core and the chart
# engine <- the start-up services, the data modules, the visual controls and
# the UI services <- the windows <- the program. A layer uses the ones below
# it and never one above; nothing goes round. Three tests hold that:
#  - layers_link_down walks the link graph at configure time: no library
#    reaches one of a higher layer, and the headless ones (everything below
#    the UI services, the data modules included) reach no widget library;
#  - layers_include_down reads the sources: no file includes a header of a
#    higher layer and no two folders include each other
#    (cmake/CheckIncludes.cmake);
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

# The libraries by layer, lowest first ("name=layer").
set(_tcera_layers
  tcera_text=0 tcera_config=0 tcera_stop=0 tcera_folder=0 tcera_db=0 tcera_ui=0
  tcera_fixtures=1
  tcera_journal=2 tcera_pcasp_filters=2 tcera_pcasp_colsets=2 tcera_pcasp=2 tcera_xmlgen=2
  tcera_bench=3 tcera_pcasp_datamodule=3 tcera_pcasp_widgets=3 tcera_startup=3 tcera_controls=3
  tcera_controls_style=3 tcera_controls_focus=3 tcera_controls_dateedit=3
  tcera_data=4
  tcera_appui=5
  tcera_windows=6
  tcera_app=7)
# Headless: below the UI services; they load no widget library.
set(_tcera_headless tcera_text tcera_config tcera_stop tcera_folder folder_tests tcera_db tcera_fixtures tcera_journal tcera_pcasp_filters tcera_pcasp_colsets
                    tcera_pcasp tcera_xmlgen tcera_bench tcera-bench xmlgen_tests tcera_pcasp_datamodule
                    tcera_startup tcera_data)

set(_tcera_layer_faults "")
foreach(entry ${_tcera_layers})
  string(REPLACE "=" ";" pair "${entry}")
  list(GET pair 0 target)
  list(GET pair 1 rank)
  if(NOT TARGET ${target})
    continue()
  endif()
  tcera_link_closure(${target} reached)
  foreach(other ${_tcera_layers})
    string(REPLACE "=" ";" opair "${other}")
    list(GET opair 0 o)
    list(GET opair 1 orank)
    if(o IN_LIST reached AND orank GREATER rank)
      list(APPEND _tcera_layer_faults "${target}->${o}")
    endif()
  endforeach()
endforeach()
foreach(target ${_tcera_headless})
  if(TARGET ${target})
    tcera_link_closure(${target} reached)
    foreach(bad Qt6::Widgets Qt6::Gui tcera_ui tcera_appui)
      if(bad IN_LIST reached)
        list(APPEND _tcera_layer_faults "${target}->${bad}")
      endif()
    endforeach()
  endif()
endforeach()
string(REPLACE ";" " " _tcera_layer_faults "${_tcera_layer_faults}")
add_test(NAME layers_link_down
         COMMAND ${CMAKE_COMMAND} "-DFAULTS=${_tcera_layer_faults}" -P ${CMAKE_CURRENT_LIST_DIR}/CheckLayers.cmake)

add_test(NAME layers_include_down
         COMMAND ${CMAKE_COMMAND} -DSOURCE_DIR=${PROJECT_SOURCE_DIR} -P ${CMAKE_CURRENT_LIST_DIR}/CheckIncludes.cmake)

if(TARGET tcera-bench AND TARGET xmlgen_tests)
  add_test(NAME layers_load_no_widgets
           COMMAND ${CMAKE_COMMAND} "-DBINARIES=$<TARGET_FILE:tcera-bench>;$<TARGET_FILE:xmlgen_tests>"
                   -P ${CMAKE_CURRENT_LIST_DIR}/CheckLayers.cmake)
endif()
