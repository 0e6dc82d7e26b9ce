#include <gtest/gtest.h>

#include "engine/simd/LaneKernels.h"
#include "tests/kernels/KernelProbes.h"

#include <cstdlib>
#include <string>
#include <vector>

TEST (SimdPath, NamesReadBackAndNothingElseReads)
{
    for (const auto path : allSimdPaths)
    {
        SimdPath read = SimdPath::scalar;
        EXPECT_TRUE (parseSimdPath (getSimdPathName (path), read));
        EXPECT_EQ (read, path);
    }

    for (const char* wrong : {"", "AVX2", "avx", "sse", "avx2 ", "emulated", "emulated4", (const char*) nullptr})
    {
        auto read = SimdPath::avx2;
        EXPECT_FALSE (parseSimdPath (wrong, read)) << (wrong != nullptr ? wrong : "null");
        EXPECT_EQ (read, SimdPath::avx2);
    }
}

TEST (SimdPath, EverySupportedPathHasItsKernelsAndLanes)
{
    EXPECT_TRUE (isSimdPathSupported (SimdPath::scalar));
    EXPECT_TRUE (isSimdPathSupported (getWidestSimdPath()));

    const std::pair<SimdPath, int> lanes[]{{SimdPath::scalar, 1},
                                           {SimdPath::sse2, 4},
                                           {SimdPath::avx2, 8},
                                           {SimdPath::avx512, 16},
                                           {SimdPath::emulated8, 8},
                                           {SimdPath::emulated16, 16}};

    for (const auto& [path, count] : lanes)
    {
        if (!isSimdPathSupported (path))
            continue;

        const auto* kernels = getLaneKernels (path);
        ASSERT_NE (kernels, nullptr) << getSimdPathName (path);
        EXPECT_EQ (kernels->path, path);
        EXPECT_EQ (kernels->floatLanes, count);

        // The tests' probes are built for the same paths, with the same registers.
        const auto* probes = getKernelProbes (path);
        ASSERT_NE (probes, nullptr) << getSimdPathName (path);
        EXPECT_EQ (probes->path, path);
        EXPECT_EQ (probes->floatLanes, count);
    }

#if defined(__x86_64__)
    // Every x86-64 processor has SSE2, so a build for it always has a lane path.
    EXPECT_TRUE (isSimdPathSupported (SimdPath::sse2));
#endif

#if NIMBREL_HAS_EMULATED_LANES
    // The emulated widths run on every machine: were they missing, their tests would only skip.
    EXPECT_TRUE (isSimdPathSupported (SimdPath::emulated8));
    EXPECT_TRUE (isSimdPathSupported (SimdPath::emulated16));
#endif
}

TEST (SimdPath, AnEmulatedPathIsNeverTheDefault)
{
    EXPECT_NE (getWidestSimdPath(), SimdPath::emulated8);
    EXPECT_NE (getWidestSimdPath(), SimdPath::emulated16);
}

TEST (SimdPath, TheRequestedPathIsTheOneChosen)
{
    const auto* request = std::getenv ("NIMBREL_SIMD");
    SimdPath requested = SimdPath::scalar;

    if (request == nullptr)
    {
        EXPECT_FALSE (getRequestedSimdPath (requested));
        EXPECT_EQ (getChosenSimdPath(), getWidestSimdPath());
        return;
    }

    // A run asked to test one path must test that path, not quietly another one.
    ASSERT_TRUE (parseSimdPath (request, requested)) << "NIMBREL_SIMD=" << request << " names no path";
    ASSERT_TRUE (isSimdPathSupported (requested)) << "NIMBREL_SIMD=" << request << " does not run on this machine";
    EXPECT_EQ (getChosenSimdPath(), requested);
}

TEST (SimdPath, EachVoiceGetsTheSumOfItsOwnCopies)
{
    // Register i holds voice i's copies; every voice's sum is different, so a sum landing in
    // another voice's lane shows. (The library's horizontal sum on AVX-512 swaps voices 2-3
    // with 4-5.)
    for (const auto path : allSimdPaths)
    {
        if (!isSimdPathSupported (path))
            continue;

        const auto& probes = *getKernelProbes (path);
        const auto lanes = probes.floatLanes;
        std::vector<float> registers ((size_t) (lanes * lanes));
        std::vector<float> sums ((size_t) lanes, -1.0f);

        for (int voice = 0; voice < lanes; ++voice)
            for (int copy = 0; copy < lanes; ++copy)
                registers[(size_t) (voice * lanes + copy)] = (float) (voice * 64 + copy);

        probes.sumEachRegister (registers.data(), sums.data());

        for (int voice = 0; voice < lanes; ++voice)
            EXPECT_EQ (sums[(size_t) voice], (float) (voice * 64 * lanes + lanes * (lanes - 1) / 2))
                << getSimdPathName (path) << ", voice " << voice;
    }
}
