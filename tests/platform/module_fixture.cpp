extern "C" int fixtureAnswer()
{
    return 42;
}
