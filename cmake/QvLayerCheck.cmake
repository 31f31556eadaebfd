# The framework's layer check: cmake -DQV_ROOT=<source tree> -P QvLayerCheck.cmake
#
# Every source and header under QV_ROOT/framework belongs to the layer of its folder, and may include
# only headers of its own layer or of a lower one (the platform is below them all). A file outside
# the table, an include of a framework folder outside the table, or an include of a higher layer
# fails the check with one line per fault.
#
# The layers (cmake/QvFrameworkLayers.cmake): 1 qv_framework_base, 2 qv_framework_model,
# 3 qv_framework_jobheader, 4 the plug-ins and qvhost.
include(${CMAKE_CURRENT_LIST_DIR}/QvFrameworkLayers.cmake)
set(QV_LAYERS)
set(levels 1 2 3)
set(groups QV_FRAMEWORK_BASE_DIRS QV_FRAMEWORK_MODEL_DIRS QV_FRAMEWORK_JOBHEADER_DIRS)
foreach(layer dirs IN ZIP_LISTS levels groups)
  foreach(dir IN LISTS ${dirs})
    list(APPEND QV_LAYERS framework/${dir} ${layer})
  endforeach()
endforeach()
foreach(dir IN LISTS QV_ABOVE_FRAMEWORK_DIRS)
  list(APPEND QV_LAYERS ${dir} 4)
endforeach()

if(NOT QV_ROOT)
  message(FATAL_ERROR "QvLayerCheck: set QV_ROOT to the source tree")
endif()

# The layer of a path relative to the tree ("" when no folder of the table holds it).
function(qv_layer_of path out)
  set(${out} "" PARENT_SCOPE)
  set(pairs ${QV_LAYERS})
  while(pairs)
    list(POP_FRONT pairs folder layer)
    string(LENGTH "${folder}/" length)
    string(SUBSTRING "${path}" 0 ${length} head)
    if(head STREQUAL "${folder}/")
      set(${out} ${layer} PARENT_SCOPE)
      return()
    endif()
  endwhile()
endfunction()

file(GLOB_RECURSE files RELATIVE ${QV_ROOT} ${QV_ROOT}/framework/*.h ${QV_ROOT}/framework/*.cpp)
set(faults)
foreach(file IN LISTS files)
  qv_layer_of(${file} layer)
  if(layer STREQUAL "")
    list(APPEND faults "${file} lies in no folder of the layer table")
    continue()
  endif()
  file(STRINGS ${QV_ROOT}/${file} includes REGEX "^[ \t]*#[ \t]*include[ \t]*\"")
  foreach(line IN LISTS includes)
    string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]*\"([^\"]*)\".*" "\\1" header "${line}")
    if(NOT header MATCHES "^(framework|ui|render|host)/")
      continue()
    endif()
    qv_layer_of(${header} target)
    if(target STREQUAL "")
      list(APPEND faults "${file} includes ${header}, which lies in no folder of the layer table")
    elseif(target GREATER layer)
      list(APPEND faults "${file} includes ${header} from a higher layer (${target} above ${layer})")
    endif()
  endforeach()
endforeach()

if(faults)
  list(JOIN faults "\n  " text)
  message(FATAL_ERROR "Framework layering broken:\n  ${text}")
endif()
