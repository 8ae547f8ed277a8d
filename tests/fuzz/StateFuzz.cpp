// Bytes handed to Processor::setStateInformation, as a host restores a project.
// A rejected block changes nothing; an accepted one leaves every parameter inside its range,
// the language as the block gives it, and a state that saves and restores to itself.
// Each input runs on a thread with the small stack of a host's UI thread, where a reader that
// recurses once a level of the input runs out of stack long before it would on the main thread.
#include "FuzzResources.h"
#include "FuzzSupport.h"
#include "SavedState.h"
#include "support/SmallStack.h"

namespace vorlan::fuzz
{
namespace
{
struct StateFixture
{
    FuzzResources resources{ "vorlan-fuzz-state", 3 };
    Processor processor{ resources.folder };
    juce::MemoryBlock baseline;
};

StateFixture* fixture = nullptr;

std::vector<float> hostValues(Processor& processor)
{
    std::vector<float> values;
    for (auto* parameter : processor.getParameters())
        values.push_back(parameter->getValue());
    return values;
}

bool accepted(const std::uint8_t* data, std::size_t size)
{
    const auto xml = Processor::readStateXml(data, static_cast<int>(size));
    return xml != nullptr && xml->hasTagName(stateType);
}

juce::MemoryBlock saved(Processor& processor)
{
    juce::MemoryBlock block;
    processor.getStateInformation(block);
    return block;
}

void restoreAndCheck(const std::uint8_t* data, std::size_t size)
{
    auto& processor = fixture->processor;
    auto& state = processor.parameters.state;
    const juce::Identifier language(languageProperty);

    // Every input starts from the same instance state.
    processor.setStateInformation(fixture->baseline.getData(), static_cast<int>(fixture->baseline.getSize()));
    state.setProperty(language, "en", nullptr);
    const auto before = hostValues(processor);

    processor.setStateInformation(data, static_cast<int>(size));

    if (!accepted(data, size))
    {
        require(hostValues(processor) == before, "a rejected state changed a parameter");
        require(state.getProperty(language) == juce::var("en"), "a rejected state changed the language");
    }
    else
    {
        requireParametersInRange(processor);
        const auto xml = Processor::readStateXml(data, static_cast<int>(size));
        require(state.hasProperty(language) == xml->hasAttribute(languageProperty),
                "the language is not the restored one");
        if (xml->hasAttribute(languageProperty))
            require(state.getProperty(language).toString() == xml->getStringAttribute(languageProperty),
                    "the language is not the restored one");

        const auto first = saved(processor);
        processor.setStateInformation(first.getData(), static_cast<int>(first.getSize()));
        const auto second = saved(processor);
        if (second != first)
            std::fprintf(stderr, "saved:    %s\nrestored: %s\n", first.toString().toRawUTF8() + 8,
                         second.toString().toRawUTF8() + 8);
        require(second == first, "a saved state does not restore to itself");
    }

    requireSoundOutput(processor);
    const double tail = processor.getTailLengthSeconds();
    require(std::isfinite(tail) && tail >= 0.0, "the tail length is not a finite duration");
    processor.releaseResources();
}
} // namespace
} // namespace vorlan::fuzz

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    using namespace vorlan::fuzz;
    initialiseJuce();
    fixture = new StateFixture(); // lives for the whole run
    fixture->processor.getStateInformation(fixture->baseline);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using namespace vorlan::fuzz;
    if (size > maxInputBytes)
        return 0;
    vorlan::test::runOnSmallStack([&] { restoreAndCheck(data, size); });
    return 0;
}
