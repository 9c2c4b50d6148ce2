# Whether Google Benchmark can be linked in this build; sets OUT_VAR and
# says why not. Debian ships the library for the machine's own architecture
# only, so a 32-bit build on a 64-bit machine cannot link it.
function(tessary_benchmark_usable target out_var)
  find_package(benchmark QUIET)
  if(NOT benchmark_FOUND)
    message(STATUS "${target} skipped: no Google Benchmark for this build's architecture (Debian: libbenchmark-dev)")
    set(${out_var} FALSE PARENT_SCOPE)
    return()
  endif()
  include(CheckCXXSourceCompiles)
  set(CMAKE_REQUIRED_LIBRARIES benchmark::benchmark)
  check_cxx_source_compiles("#include <benchmark/benchmark.h>
int main() { benchmark::ClobberMemory(); return 0; }" TESSARY_BENCHMARK_LINKS)
  unset(CMAKE_REQUIRED_LIBRARIES)
  if(NOT TESSARY_BENCHMARK_LINKS)
    message(STATUS "${target} skipped: Google Benchmark does not link in this build")
    set(${out_var} FALSE PARENT_SCOPE)
    return()
  endif()
  set(${out_var} TRUE PARENT_SCOPE)
endfunction()
