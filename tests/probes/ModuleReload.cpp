// Loads and unloads the built module again and again as a VST3 host does: the shared object
// opened, ModuleEntry, the factory, an instance initialised, set up and activated, blocks with a
// note processed, everything released, ModuleExit and the shared object closed, after which it
// must really be gone from the process (a module that cannot unload keeps whatever it holds).
// Built with AddressSanitizer, as the module is: whatever a load leaves behind is reported as a
// leak at exit, and a Debug module prints JUCE's leaked objects and assertions as it unloads.
//
//     nimbrel_module_reload MODULE.so [LOADS]

#include <pluginterfaces/base/ipluginbase.h>
#include <pluginterfaces/vst/ivstaudioprocessor.h>
#include <pluginterfaces/vst/ivstcomponent.h>
#include <pluginterfaces/vst/ivstevents.h>

#include <dlfcn.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <string>
#include <vector>

namespace Steinberg
{
// The interface ids this host asks for (the SDK's own are defined in funknown.cpp and coreiids.cpp).
DEF_CLASS_IID (Vst::IComponent)
DEF_CLASS_IID (Vst::IAudioProcessor)
DEF_CLASS_IID (Vst::IEventList)
} // namespace Steinberg

using namespace Steinberg;

namespace
{
constexpr int blockSize = 512;
constexpr int blocksPerLoad = 4;
constexpr double sampleRate = 48000.0;

/** The host's note events for one block: a single note-on at its start. */
class NoteOnList : public Vst::IEventList
{
public:
    explicit NoteOnList (bool withNote) : hasNote (withNote) {}

    tresult PLUGIN_API queryInterface (const TUID requested, void** object) override
    {
        if (FUnknownPrivate::iidEqual (requested, Vst::IEventList::iid) ||
            FUnknownPrivate::iidEqual (requested, FUnknown::iid))
        {
            *object = this;
            return kResultOk;
        }
        *object = nullptr;
        return kNoInterface;
    }

    // Lives on the stack for one block: the plug-in never owns it.
    uint32 PLUGIN_API addRef() override { return 1; }
    uint32 PLUGIN_API release() override { return 1; }

    int32 PLUGIN_API getEventCount() override { return hasNote ? 1 : 0; }

    tresult PLUGIN_API getEvent (int32 index, Vst::Event& event) override
    {
        if (!hasNote || index != 0)
            return kInvalidArgument;

        event = {};
        event.type = Vst::Event::kNoteOnEvent;
        event.noteOn.channel = 0;
        event.noteOn.pitch = 57;
        event.noteOn.velocity = 0.8f;
        event.noteOn.noteId = -1;
        return kResultOk;
    }

    tresult PLUGIN_API addEvent (Vst::Event&) override { return kResultFalse; }

private:
    bool hasNote;
};

template <typename Function>
Function findEntry (void* module, const char* name)
{
    return reinterpret_cast<Function> (dlsym (module, name));
}

/** One instance's life in a loaded module; returns what went wrong, or an empty string. */
std::string playOneInstance (IPluginFactory& factory, float& peak)
{
    PClassInfo audioClass{};
    bool found = false;
    for (int32 i = 0; i < factory.countClasses() && !found; ++i)
        found = factory.getClassInfo (i, &audioClass) == kResultOk &&
                std::strcmp (audioClass.category, kVstAudioEffectClass) == 0;
    if (!found)
        return "the factory offers no audio class";

    Vst::IComponent* component = nullptr;
    if (factory.createInstance (audioClass.cid, Vst::IComponent::iid, reinterpret_cast<void**> (&component)) !=
            kResultOk ||
        component == nullptr)
        return "no instance was created";

    std::string error;
    Vst::IAudioProcessor* processor = nullptr;

    if (component->initialize (nullptr) != kResultOk)
        error = "the instance did not initialise";
    else if (component->queryInterface (Vst::IAudioProcessor::iid, reinterpret_cast<void**> (&processor)) !=
                 kResultOk ||
             processor == nullptr)
        error = "the instance is no audio processor";

    if (error.empty())
    {
        Vst::SpeakerArrangement stereo = Vst::SpeakerArr::kStereo;
        Vst::ProcessSetup setup{Vst::kRealtime, Vst::kSample32, blockSize, sampleRate};

        processor->setBusArrangements (nullptr, 0, &stereo, 1);
        processor->setupProcessing (setup);
        component->activateBus (Vst::kAudio, Vst::kOutput, 0, true);
        component->activateBus (Vst::kEvent, Vst::kInput, 0, true);
        component->setActive (true);
        processor->setProcessing (true);

        std::vector<float> left (blockSize), right (blockSize);
        float* channels[] = {left.data(), right.data()};

        for (int block = 0; block < blocksPerLoad && error.empty(); ++block)
        {
            NoteOnList events (block == 0);
            Vst::AudioBusBuffers output{};
            output.numChannels = 2;
            output.channelBuffers32 = channels;

            Vst::ProcessData data{};
            data.processMode = Vst::kRealtime;
            data.symbolicSampleSize = Vst::kSample32;
            data.numSamples = blockSize;
            data.numOutputs = 1;
            data.outputs = &output;
            data.inputEvents = &events;

            if (processor->process (data) != kResultOk)
                error = "a block was not processed";

            for (const auto* channel : channels)
                for (int i = 0; i < blockSize; ++i)
                {
                    if (!std::isfinite (channel[i]))
                        error = "a block held a non-finite sample";
                    peak = std::max (peak, std::abs (channel[i]));
                }
        }

        processor->setProcessing (false);
        component->setActive (false);
    }

    if (processor != nullptr)
        processor->release();
    component->terminate();
    component->release();
    return error;
}
} // namespace

int main (int argc, char** argv)
{
    if (argc < 2)
    {
        std::cerr << "usage: nimbrel_module_reload MODULE.so [LOADS]" << std::endl;
        return 2;
    }

    const char* path = argv[1];
    const int loads = argc > 2 ? std::atoi (argv[2]) : 50;
    float quietestPeak = 1.0e9f;

    for (int load = 1; load <= loads; ++load)
    {
        void* module = dlopen (path, RTLD_NOW | RTLD_LOCAL);
        if (module == nullptr)
        {
            std::cerr << "load " << load << ": cannot open the module: " << dlerror() << std::endl;
            return 1;
        }

        const auto moduleEntry = findEntry<bool (*) (void*)> (module, "ModuleEntry");
        const auto moduleExit = findEntry<bool (*)()> (module, "ModuleExit");
        const auto getPluginFactory = findEntry<IPluginFactory*(PLUGIN_API*) ()> (module, "GetPluginFactory");
        if (moduleEntry == nullptr || moduleExit == nullptr || getPluginFactory == nullptr)
        {
            std::cerr << "load " << load << ": an entry point is missing" << std::endl;
            return 1;
        }

        if (!moduleEntry (module))
        {
            std::cerr << "load " << load << ": ModuleEntry failed" << std::endl;
            return 1;
        }

        auto* factory = getPluginFactory();
        if (factory == nullptr)
        {
            std::cerr << "load " << load << ": no factory" << std::endl;
            return 1;
        }

        float peak = 0.0f;
        const auto error = playOneInstance (*factory, peak);
        factory->release();
        moduleExit();
        dlclose (module);

        if (!error.empty())
        {
            std::cerr << "load " << load << ": " << error << std::endl;
            return 1;
        }

        if (peak <= 0.0f)
        {
            std::cerr << "load " << load << ": the note played nothing" << std::endl;
            return 1;
        }
        quietestPeak = std::min (quietestPeak, peak);

        // Still mapped after its last close, the module would keep its statics and memory for
        // the life of the host.
        if (void* stillLoaded = dlopen (path, RTLD_NOW | RTLD_NOLOAD); stillLoaded != nullptr)
        {
            dlclose (stillLoaded);
            std::cerr << "load " << load << ": the module stays loaded after its last close" << std::endl;
            return 1;
        }
    }

    std::cout << "Loaded, played and unloaded " << loads << " times; quietest peak " << quietestPeak << std::endl;
    return 0;
}
