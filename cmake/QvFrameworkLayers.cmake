# The framework's layers, lowest first: the folders (under framework/) of each library. The build
# makes each library from its folders (framework/CMakeLists.txt), and the tree's layer table
# (QvLayers.cmake) makes one row of each, between the platform below and the plug-ins above.
set(QV_FRAMEWORK_BASE_DIRS description/support description/dxd settings/stores)
set(QV_FRAMEWORK_MODEL_DIRS description/model constraints settings/devmode)
set(QV_FRAMEWORK_JOBHEADER_DIRS jobheader)
