#include "processor/Processor.h"
#include "shared/ParameterIds.h"

namespace vorlan
{

namespace
{
const juce::Identifier paramType{ "PARAM" };
const juce::Identifier idProperty{ "id" };
const juce::Identifier valueProperty{ "value" };

bool hasParamChild(const juce::ValueTree& tree, const juce::String& id)
{
    return tree.getChildWithProperty(idProperty, id).isValid();
}

void appendParamChild(juce::ValueTree& tree, const juce::String& id, const juce::var& value)
{
    juce::ValueTree child(paramType);
    child.setProperty(idProperty, id, nullptr);
    child.setProperty(valueProperty, value, nullptr);
    tree.appendChild(child, nullptr);
}
} // namespace

void Processor::getStateInformation(juce::MemoryBlock& destData)
{
    const auto state = parameters.copyState();
    if (const auto xml = state.createXml())
        copyXmlToBinary(*xml, destData);
}

void Processor::setStateInformation(const void* data, int sizeInBytes)
{
    const auto xml = getXmlFromBinary(data, sizeInBytes);
    if (xml == nullptr || !xml->hasTagName(stateType))
        return;

    auto tree = juce::ValueTree::fromXml(*xml);
    // An older or foreign state: the selector comes back on "Key map", the globals on their defaults.
    if (!hasParamChild(tree, sampleChoiceId))
        appendParamChild(tree, sampleChoiceId, 0);
    for (const auto& spec : globalParameterSpecs)
        if (!hasParamChild(tree, spec.id))
            appendParamChild(tree, spec.id, static_cast<double>(spec.defaultValue));

    // A per-sample value the state does not mention keeps its current value. The store
    // would reset a parameter without a child to its default, so the child is added here.
    for (int i = 0; i < engine.sampleCount; ++i)
        for (const auto which : { SampleParameter::gain, SampleParameter::pitch, SampleParameter::note })
        {
            const auto id = sampleParameterId(i, which);
            if (!hasParamChild(tree, id))
                appendParamChild(tree, id, static_cast<double>(parameters.getRawParameterValue(id)->load()));
        }

    parameters.replaceState(tree);
}

} // namespace vorlan
