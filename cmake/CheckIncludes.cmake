cmake_minimum_required(VERSION 3.22)
# Run by the layer test layers_include_down (see Layers.cmake): every source
# file outside the test and tool folders includes headers of its own layer or
# of a lower one only, and no two folders include each other.
#   -DSOURCE_DIR=<checkout>
# The layers, lowest first; a folder belongs to the longest prefix listed. A
# header listed by itself is a unit of its own (the chart engine's interfaces
# and its fiscal-year rule, which its rule tables and its data module build
# on).
set(_layers
  "platform=0" "platform/stop=0" "platform/folder=0"
  "database=1" "pcasp/IPCASP.h=1" "pcasp/AnoExercicio.h=1"
  "pcasp=2" "pcasp/filters=2" "pcasp/colsets=2" "xmlgen=2" "xmlgen/sections=2" "app/journal=2"
  "bench=3" "controls=3" "pcasp/datamodule=3" "pcasp/widgets=3" "app/startup=3"
  "app/data=4"
  "app/ui=5"
  "app/windows=6" "app/lookups=6"
  "app/web=7" "app/program=7")

# The layer and the folder (its listed prefix) of a path relative to the checkout.
function(_layer_of path out_rank out_folder)
  set(best "")
  set(rank "")
  foreach(entry ${_layers})
    string(REPLACE "=" ";" pair "${entry}")
    list(GET pair 0 prefix)
    list(GET pair 1 r)
    string(LENGTH "${prefix}" n)
    string(LENGTH "${best}" nb)
    if((path STREQUAL prefix OR path MATCHES "^${prefix}/") AND n GREATER nb)
      set(best "${prefix}")
      set(rank "${r}")
    endif()
  endforeach()
  set(${out_rank} "${rank}" PARENT_SCOPE)
  set(${out_folder} "${best}" PARENT_SCOPE)
endfunction()

file(GLOB_RECURSE files RELATIVE ${SOURCE_DIR}
     ${SOURCE_DIR}/platform/*.h ${SOURCE_DIR}/platform/*.cpp ${SOURCE_DIR}/database/*.h ${SOURCE_DIR}/database/*.cpp
     ${SOURCE_DIR}/pcasp/*.h ${SOURCE_DIR}/pcasp/*.cpp ${SOURCE_DIR}/xmlgen/*.h ${SOURCE_DIR}/xmlgen/*.cpp
     ${SOURCE_DIR}/bench/*.h ${SOURCE_DIR}/bench/*.cpp ${SOURCE_DIR}/controls/*.h ${SOURCE_DIR}/controls/*.cpp
     ${SOURCE_DIR}/app/*.h ${SOURCE_DIR}/app/*.cpp)
set(faults "")
set(edges "")
set(checked 0)
foreach(f ${files})
  if(f MATCHES "(^|/)(tests|tools|testing|golden)/")
    continue()
  endif()
  _layer_of("${f}" rank folder)
  if(rank STREQUAL "")
    list(APPEND faults "${f}: its folder has no layer in cmake/CheckIncludes.cmake")
    continue()
  endif()
  math(EXPR checked "${checked} + 1")
  file(STRINGS ${SOURCE_DIR}/${f} lines REGEX "^[ \t]*#[ \t]*include[ \t]*\"")
  foreach(line ${lines})
    string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]*\"([^\"]+)\".*$" "\\1" inc "${line}")
    if(NOT EXISTS ${SOURCE_DIR}/${inc})
      continue()  # a generated or system header
    endif()
    _layer_of("${inc}" irank ifolder)
    if(irank STREQUAL "")
      continue()
    endif()
    if(irank GREATER rank)
      list(APPEND faults "${f} (layer ${rank}) includes ${inc} (layer ${irank})")
    endif()
    if(NOT ifolder STREQUAL folder)
      list(APPEND edges "${folder}>${ifolder}")
    endif()
  endforeach()
endforeach()
if(checked LESS 50)
  message(FATAL_ERROR "only ${checked} files checked: the check reads nothing")
endif()
list(REMOVE_DUPLICATES edges)
foreach(e ${edges})
  string(REPLACE ">" ";" pair "${e}")
  list(GET pair 0 a)
  list(GET pair 1 b)
  if("${b}>${a}" IN_LIST edges AND a STRLESS b)
    list(APPEND faults "${a}/ and ${b}/ include each other")
  endif()
endforeach()
if(faults)
  string(REPLACE ";" "\n  " text "${faults}")
  message(FATAL_ERROR "Includes that point up or go round:\n  ${text}")
endif()
message(STATUS "${checked} files include down only")
