#include <benchmark/benchmark.h>
#include <juce_events/juce_events.h>

#include "support/TestHome.h"

int main (int argc, char** argv)
{
    benchmark::Initialize (&argc, argv);
    if (benchmark::ReportUnrecognizedArguments (argc, argv))
        return 1;

    // Processors built here must not read or write the real user's application data.
    ScopedTempHome home;
    juce::ScopedJuceInitialiser_GUI juce;

    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
