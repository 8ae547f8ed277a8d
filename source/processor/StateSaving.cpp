#include "ParameterIds.h"
#include "SavedState.h"
#include "processor/Processor.h"
#include "processor/StateTextCheck.h"

#include <algorithm>
#include <cmath>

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
// Makes the restored tree read as the parameter store reads it, so that a save gives back what the
// instance uses. JUCE's XML reader keeps a repeated attribute twice, and such a tree reads the first
// but writes the last; only the first is kept.
void keepFirstAttributes(juce::ValueTree tree)
{
    juce::NamedValueSet first;
    for (int i = 0; i < tree.getNumProperties(); ++i)
        if (const auto name = tree.getPropertyName(i); !first.contains(name))
            first.set(name, tree.getProperty(name));
    if (first.size() != tree.getNumProperties())
    {
        tree.removeAllProperties(nullptr);
        for (const auto& property : first)
            tree.setProperty(property.name, property.value, nullptr);
    }
    for (auto child : tree)
        keepFirstAttributes(child);
}

// The store reads a value's text as JUCE's number reader does, which stops where the number ends and gives 0
// where none begins: "abc", "" and "0x10" would all read as 0. A value is a number only when that reader takes
// the whole text (white space around it aside), and not NaN, which would pass the parameters' clamping unchanged.
bool isNumber(const juce::var& value)
{
    if (!value.isString())
        return !std::isnan(static_cast<double>(value));
    const auto text = value.toString();
    const auto start = text.getCharPointer().findEndOfWhitespace();
    auto position = start;
    const double number = juce::CharacterFunctions::readDoubleValue(position);
    return position != start && position.findEndOfWhitespace().isEmpty() && !std::isnan(number);
}

// A value that is not a number counts as no value, which gives its parameter the default. The store reads
// every child of the root that has an id, whatever its tag.
void dropValuesThatAreNotNumbers(juce::ValueTree root)
{
    for (auto child : root)
        if (child.hasProperty(idProperty) && child.hasProperty(valueProperty) &&
            !isNumber(child.getProperty(valueProperty)))
            child.removeProperty(valueProperty, nullptr);
}
} // namespace

std::unique_ptr<juce::XmlElement> Processor::readStateXml(const void* data, int sizeInBytes)
{
    // JUCE's framing: a magic number ("VC2!"), the text's length, then the text itself.
    constexpr juce::uint32 xmlMagic = 0x21324356;
    if (data == nullptr || sizeInBytes <= 8)
        return nullptr;
    const auto* bytes = static_cast<const char*>(data);
    if (juce::ByteOrder::littleEndianInt(bytes) != xmlMagic)
        return nullptr;
    const auto textLength = static_cast<int>(juce::ByteOrder::littleEndianInt(bytes + 4));
    if (textLength <= 0)
        return nullptr;
    // The same bytes JUCE's reading below takes as the text.
    const auto readable = std::min(sizeInBytes - 8, textLength);
    if (!juce::CharPointer_UTF8::isValidString(bytes + 8, readable) ||
        !StateTextCheck::accepts(bytes + 8, static_cast<std::size_t>(readable)))
        return nullptr;
    return getXmlFromBinary(data, sizeInBytes);
}

std::optional<juce::String> Processor::storedLanguage() const
{
    const juce::ScopedLock lock(stateLock);
    const juce::Identifier language(languageProperty);
    if (!parameters.state.hasProperty(language))
        return std::nullopt;
    return parameters.state.getProperty(language).toString();
}

void Processor::storeLanguage(const juce::String& route)
{
    const juce::ScopedLock lock(stateLock);
    parameters.state.setProperty(juce::Identifier(languageProperty), route, nullptr);
}

void Processor::getStateInformation(juce::MemoryBlock& destData)
{
    const auto state = [this]
    {
        const juce::ScopedLock lock(stateLock);
        return parameters.copyState();
    }();
    if (const auto xml = state.createXml())
        copyXmlToBinary(*xml, destData);
}

void Processor::setStateInformation(const void* data, int sizeInBytes)
{
    const auto xml = readStateXml(data, sizeInBytes);
    if (xml == nullptr || !xml->hasTagName(stateType))
        return;

    auto tree = juce::ValueTree::fromXml(*xml);
    keepFirstAttributes(tree);
    dropValuesThatAreNotNumbers(tree);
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

    const juce::ScopedLock lock(stateLock);
    parameters.replaceState(tree);
}

} // namespace vorlan
