// Text of "instrument.json" given to a fresh Processor, and the window opened on it.
// Whatever the text, the instance loads with the declared samples' parameters, host values
// inside 0..1, sound within -1..1, and an Editor that builds, lays out and paints.
#include "FuzzResources.h"
#include "FuzzSupport.h"
#include "ParameterIds.h"

#include "processor/InstrumentKeys.h"
#include "processor/ResourceFiles.h"
#include "support/ParameterCounts.h"

namespace vorlan::fuzz
{
namespace
{
FuzzResources* resources = nullptr;

void selectEntry(Processor& processor, float normalised)
{
    if (auto* selector = processor.parameters.getParameter(sampleChoiceId))
        selector->setValueNotifyingHost(normalised);
}
} // namespace
} // namespace vorlan::fuzz

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    using namespace vorlan::fuzz;
    initialiseJuce();
    resources = new FuzzResources("vorlan-fuzz-instrument", 3); // lives for the whole run
    vorlan::Processor processor(resources->folder);
    warmUpWindow(processor);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using namespace vorlan;
    using namespace vorlan::fuzz;
    if (size > maxInputBytes)
        return 0;
    const auto instrumentFile = resources->file("instrument.json");
    instrumentFile.replaceWithData(data, size);

    Processor processor(resources->folder);

    // As the instance reads it: JUCE's own parsing would end the stack on a text nested too deep.
    const auto parsed = ResourceFiles().readJson(instrumentFile);
    const int declared = declaredSampleCount(parsed);
    require(processor.engine.sampleCount == declared, "the declared samples are not the array's first 32");
    require(processor.getParameters().size() == test::parameterCountFor(declared),
            "not the selector, the global controls and three parameters per declared sample");
    require(processor.engine.mappedCount >= 0 && processor.engine.mappedCount <= declared,
            "more samples mapped than declared");
    requireParametersInRange(processor, false);

    requireSoundOutput(processor);
    selectEntry(processor, 0.0f); // Key map
    requireSoundOutput(processor);
    selectEntry(processor, 1.0f); // the last sample alone
    requireSoundOutput(processor);
    const double tail = processor.getTailLengthSeconds();
    require(std::isfinite(tail) && tail >= 0.0, "the tail length is not a finite duration");

    {
        std::unique_ptr<juce::AudioProcessorEditor> editor(processor.createEditor());
        editor->setSize(320, 360);
        editor->setSize(1600, 1200);
        editor->setSize(790, 475);
        editor->createComponentSnapshot(editor->getLocalBounds(), true, 0.25f);
    }
    return 0;
}
