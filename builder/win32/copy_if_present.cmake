# Copies SOURCE into the folder DEST when SOURCE exists (the Windows build may not be there).
if(EXISTS "${SOURCE}")
  file(COPY "${SOURCE}" DESTINATION "${DEST}")
endif()
