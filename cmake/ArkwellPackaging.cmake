# The release: what `cmake --install` lays out and what CPack packs.
# Linux: bin/vostrel and every stub in lib/arkwell/stubs/, where vostrel looks for them relative
#   to itself; `cpack` makes the .deb of it (vostrel and all stubs this build has beside it:
#   the Windows and arm64 ones come from build/win32 and build/arm64).
# Windows: one flat folder, vostrel.exe beside its stubs (the window's default stub is
#   Kelvane.exe beside it); `cpack` makes the .zip of it.
set(ARKWELL_STUB_DIR lib/arkwell/stubs)

set(CPACK_PACKAGE_NAME arkwell)
set(CPACK_PACKAGE_VENDOR "Arkwell")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Self-extracting ZIP files for Linux and Windows: vostrel and its stubs")
set(CPACK_PACKAGE_CONTACT "Arkwell developers <arkwell@localhost>")
set(CPACK_STRIP_FILES ON)

if(WIN32)
  install(TARGETS vostrel kelvane kelvane-console RUNTIME DESTINATION .)
  set(CPACK_GENERATOR ZIP)
  set(CPACK_PACKAGE_FILE_NAME arkwell-${PROJECT_VERSION}-windows-i686)
else()
  install(TARGETS vostrel RUNTIME DESTINATION bin)
  install(TARGETS kelvane kelvane-console RUNTIME DESTINATION ${ARKWELL_STUB_DIR})
  install(PROGRAMS ${CMAKE_BINARY_DIR}/bin/kelvane.exe ${CMAKE_BINARY_DIR}/bin/kelvane-console.exe
                   ${CMAKE_BINARY_DIR}/bin/kelvane-console-arm64
          DESTINATION ${ARKWELL_STUB_DIR} OPTIONAL)
  set(CPACK_GENERATOR DEB)
  set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
  set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
  set(CPACK_DEBIAN_PACKAGE_SECTION utils)
  # Depends from what the programs load: glibc (and libstdc++ for vostrel), nothing of X.
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
endif()

include(CPack)
