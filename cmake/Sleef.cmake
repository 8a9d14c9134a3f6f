# SLEEF's vectorised maths (Debian's libsleef-dev): the saturators take their hyperbolic tangents
# from it in SIMD vectors.
find_package(PkgConfig REQUIRED)
pkg_check_modules(SLEEF REQUIRED IMPORTED_TARGET sleef)
