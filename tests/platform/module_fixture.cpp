// Gives the tests C-named functions to look up at run time, with constant text and a writable
// counter to check after pages are dropped.
extern "C" int fixtureAnswer()
{
    return 42;
}

int fixtureCounter = 0;

extern "C" int fixtureBump()
{
    return ++fixtureCounter;
}

extern "C" const char* fixtureText()
{
    return "text of the fixture";
}
