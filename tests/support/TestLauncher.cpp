/*
 * Hands a new recorder to setLauncher and returns a reference to it.
 */
#include "support/TestLauncher.h"

TestLauncher& TestLauncher::install() {
    auto l = std::make_unique<TestLauncher>();
    TestLauncher& ref = *l;
    setLauncher(std::move(l));
    return ref;
}
