/*
 * Applies the heap settings before anything else, then runs the app and returns its result as the
 * exit status.
 */
#include "App/AppDelegate.hpp"
#include "Support/HeapTuning.hpp"

int main(int argc, char** argv) {
    vellquin::HeapTuning::apply();
    return vellquin::AppDelegate::run(argc, argv);
}
