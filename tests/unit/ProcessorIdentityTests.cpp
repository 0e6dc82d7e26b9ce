#include <gtest/gtest.h>

#include "processor/NimbrelAudioProcessor.h"
#include "support/TestHome.h"

TEST (ProcessorIdentity, HostFacingConstants)
{
    ScopedTempHome home;
    NimbrelAudioProcessor processor;

    EXPECT_EQ (processor.getName(), "Nimbrel");
    EXPECT_EQ (processor.getTailLengthSeconds(), 0.0);
    EXPECT_TRUE (processor.acceptsMidi());
    EXPECT_FALSE (processor.producesMidi());
    EXPECT_FALSE (processor.isMidiEffect());
    EXPECT_TRUE (processor.hasEditor());
}
