# The framework's layers, lowest first: the folders (under framework/) of each library. The build
# makes each library from its folders (framework/CMakeLists.txt) and the layer check
# (QvLayerCheck.cmake) lets a file include only headers of its own library or of a lower one.
set(QV_FRAMEWORK_BASE_DIRS description/support description/dxd settings/stores)
set(QV_FRAMEWORK_MODEL_DIRS description/model constraints settings/devmode)
set(QV_FRAMEWORK_JOBHEADER_DIRS jobheader)
# Above the framework: the plug-ins and qvhost, which no framework file may include.
set(QV_ABOVE_FRAMEWORK_DIRS ui render host)
