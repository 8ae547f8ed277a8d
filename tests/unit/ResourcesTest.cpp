// Checks the Resources folder that ships with the plug-in: the language files, instrument.json, the samples
// and the images, as the processor and the window read them.
#include "GlobalParameters.h"
#include "processor/SampleLimits.h"

#include <gtest/gtest.h>
#include <juce_audio_formats/juce_audio_formats.h>
#include <juce_graphics/juce_graphics.h>

#include <algorithm>
#include <cmath>
#include <set>
#include <vector>

namespace vorlan
{

namespace shipped
{

juce::File shippedResources()
{
    return juce::File(VORLAN_SOURCE_DIR "/resources");
}

juce::var parseShipped(const char* name)
{
    const auto file = shippedResources().getChildFile(name);
    juce::var parsed;
    const auto result = juce::JSON::parse(file.loadFileAsString(), parsed);
    EXPECT_TRUE(file.existsAsFile()) << name;
    EXPECT_TRUE(result.wasOk()) << name << ": " << result.getErrorMessage();
    return parsed;
}

// Every copy key the window reads: its own texts, then the effect knobs' captions from the global table.
std::vector<juce::String> copyKeys()
{
    std::vector<juce::String> keys{ "language",    "effects",      "playback",    "keyboardMode", "padsMode", "preview",
                                    "downloadLab", "generated",    "developedBy", "limits",       "volume",   "pitch",
                                    "note",        "keyboardHelp", "padsHelp",    "sampleHelp" };
    for (const auto& spec : globalParameterSpecs)
        keys.emplace_back(spec.copyKey);
    return keys;
}

// Languages written right to left, by their codes.
bool isRightToLeftRoute(const juce::String& route)
{
    static const std::set<juce::String> routes{ "ar", "he", "fa", "ur", "yi", "ps", "sd", "ug", "dv", "ckb" };
    return routes.count(route) > 0;
}

// Whether the text holds a letter of a right-to-left script (Hebrew, Arabic and their neighbours).
bool hasRightToLeftLetter(const juce::String& text)
{
    for (auto p = text.getCharPointer(); !p.isEmpty(); ++p)
    {
        const auto c = static_cast<juce::uint32>(*p);
        if ((c >= 0x0590 && c <= 0x08ff) || (c >= 0xfb1d && c <= 0xfdff) || (c >= 0xfe70 && c <= 0xfefe))
            return true;
    }
    return false;
}

std::vector<juce::String> optionRoutes(const juce::var& options)
{
    std::vector<juce::String> routes;
    if (const auto* array = options.getArray())
        for (const auto& option : *array)
            routes.push_back(option.getProperty("route", {}).toString());
    return routes;
}

bool isNumber(const juce::var& value)
{
    return value.isInt() || value.isDouble();
}

// The fundamental of a steady stretch of the sound (0.3 s to 0.4 s), searched within half an octave of the
// expected one by autocorrelation, refined between lags by a parabola.
double measuredFundamental(const juce::AudioBuffer<float>& audio, double sampleRate, double expectedHz)
{
    const int start = static_cast<int>(0.3 * sampleRate);
    const int length = static_cast<int>(0.1 * sampleRate);
    const int minLag = static_cast<int>(std::floor(sampleRate / (expectedHz * std::sqrt(2.0))));
    const int maxLag = static_cast<int>(std::ceil(sampleRate * std::sqrt(2.0) / expectedHz));
    if (audio.getNumSamples() < start + length + maxLag + 1)
        return 0.0;

    auto mono = [&](int n)
    {
        double sum = 0.0;
        for (int c = 0; c < audio.getNumChannels(); ++c)
            sum += audio.getSample(c, n);
        return sum;
    };
    std::vector<double> correlation(static_cast<size_t>(maxLag + 2), 0.0);
    for (int lag = minLag - 1; lag <= maxLag + 1; ++lag)
        for (int n = start; n < start + length; ++n)
            correlation[static_cast<size_t>(lag)] += mono(n) * mono(n + lag);

    int best = minLag;
    for (int lag = minLag; lag <= maxLag; ++lag)
        if (correlation[static_cast<size_t>(lag)] > correlation[static_cast<size_t>(best)])
            best = lag;
    const double before = correlation[static_cast<size_t>(best - 1)];
    const double peak = correlation[static_cast<size_t>(best)];
    const double after = correlation[static_cast<size_t>(best + 1)];
    const double curvature = before - 2.0 * peak + after;
    const double offset = curvature < 0.0 ? 0.5 * (before - after) / curvature : 0.0;
    return sampleRate / (best + offset);
}

} // namespace shipped

using namespace shipped;

TEST(Resources, EveryLanguageOptionHasARouteANativeNameAndTheRightDirection)
{
    const auto options = parseShipped("language-options.json");
    ASSERT_TRUE(options.isArray());
    ASSERT_GT(options.size(), 0);

    std::set<juce::String> seen;
    for (const auto& option : *options.getArray())
    {
        ASSERT_TRUE(option.isObject());
        const auto route = option.getProperty("route", {}).toString();
        SCOPED_TRACE(route.toStdString());
        EXPECT_TRUE(option.getProperty("route", {}).isString());
        EXPECT_TRUE(route.isNotEmpty());
        EXPECT_TRUE(seen.insert(route).second) << "the route is listed twice";

        // The menu makes no item for an empty name, which would shift every later language by one.
        const auto native = option.getProperty("native", {}).toString();
        EXPECT_TRUE(native.trim().isNotEmpty());

        const bool markedRightToLeft = option.getProperty("dir", {}).toString() == "rtl";
        EXPECT_EQ(markedRightToLeft, isRightToLeftRoute(route));
        EXPECT_EQ(hasRightToLeftLetter(native), isRightToLeftRoute(route)) << native;
    }

    // The window falls back to "es" without a stored language, and opens in the instrument's language.
    EXPECT_EQ(seen.count("es"), 1u);
    EXPECT_EQ(seen.count(parseShipped("instrument.json").getProperty("language", {}).toString()), 1u);
}

TEST(Resources, EveryRouteHasEveryCopyTextAndANoticeInItsOwnScript)
{
    const auto options = parseShipped("language-options.json");
    const auto copy = parseShipped("copy.json");
    const auto notices = parseShipped("translation-notices.json");
    const auto routes = optionRoutes(options);
    ASSERT_FALSE(routes.empty());
    const auto keys = copyKeys();

    for (const auto& route : routes)
    {
        SCOPED_TRACE(route.toStdString());
        const auto texts = copy.getProperty(juce::Identifier(route), {});
        ASSERT_TRUE(texts.isObject()) << "copy.json has no texts for this route";
        for (const auto& key : keys)
        {
            const auto text = texts.getProperty(juce::Identifier(key), {});
            EXPECT_TRUE(text.isString()) << key;
            EXPECT_TRUE(text.toString().trim().isNotEmpty()) << key;
            // A text pasted into the wrong language, or a language marked with the wrong direction.
            EXPECT_EQ(hasRightToLeftLetter(text.toString()), isRightToLeftRoute(route)) << key;
        }
        // A misspelt key would leave the right one missing (caught above) and this one unread.
        for (const auto& member : texts.getDynamicObject()->getProperties())
            EXPECT_NE(std::find(keys.begin(), keys.end(), member.name.toString()), keys.end())
                << "unknown copy key " << member.name.toString();

        const auto notice = notices.getProperty(juce::Identifier(route), {});
        EXPECT_TRUE(notice.isString());
        EXPECT_TRUE(notice.toString().trim().isNotEmpty());
        EXPECT_EQ(hasRightToLeftLetter(notice.toString()), isRightToLeftRoute(route));
    }

    // Texts for a language the menu does not offer could never be shown.
    for (const auto* file : { &copy, &notices })
    {
        ASSERT_TRUE(file->isObject());
        for (const auto& member : file->getDynamicObject()->getProperties())
            EXPECT_NE(std::find(routes.begin(), routes.end(), member.name.toString()), routes.end())
                << "route " << member.name.toString() << " is not in language-options.json";
    }
}

TEST(Resources, InstrumentDescriptionHasEveryKeyWithItsType)
{
    const auto instrument = parseShipped("instrument.json");
    ASSERT_TRUE(instrument.isObject());

    const auto samples = instrument.getProperty("samples", {});
    ASSERT_TRUE(samples.isArray());
    const int count = samples.size();
    ASSERT_GT(count, 0);
    ASSERT_LE(count, maxSamples);

    std::set<juce::String> names;
    for (int i = 0; i < count; ++i)
    {
        SCOPED_TRACE("sample " + std::to_string(i));
        const auto entry = samples[i];
        ASSERT_TRUE(entry.isObject());
        EXPECT_TRUE(entry.getProperty("name", {}).isString());
        // Equal names would reach the selector numbered, as "Name (2)".
        EXPECT_TRUE(names.insert(entry.getProperty("name", {}).toString()).second);
        EXPECT_TRUE(isNumber(entry.getProperty("gain", {})));
        EXPECT_TRUE(isNumber(entry.getProperty("pitch", {})));
        const auto gain = static_cast<double>(entry.getProperty("gain", {}));
        const auto pitch = static_cast<double>(entry.getProperty("pitch", {}));
        EXPECT_TRUE(gain >= -60.0 && gain <= 6.0) << gain;
        EXPECT_TRUE(pitch >= -24.0 && pitch <= 24.0) << pitch;
        // Integers must be written without a fraction: 60.0 would be read as a fallback.
        const auto note = entry.getProperty("note", {});
        ASSERT_TRUE(note.isInt());
        EXPECT_TRUE(static_cast<int>(note) >= 0 && static_cast<int>(note) <= 127);
    }

    const auto selected = instrument.getProperty("selectedSample", {});
    ASSERT_TRUE(selected.isInt());
    EXPECT_TRUE(static_cast<int>(selected) >= 0 && static_cast<int>(selected) < count);
    const auto mapped = instrument.getProperty("mappedSampleCount", {});
    ASSERT_TRUE(mapped.isInt());
    EXPECT_TRUE(static_cast<int>(mapped) > 0 && static_cast<int>(mapped) <= count);
    EXPECT_EQ(instrument.getProperty("playback", {}), juce::var("keyboard"));
    EXPECT_TRUE(instrument.getProperty("language", {}).isString());
    EXPECT_EQ(instrument.getProperty("version", {}), juce::var(JucePlugin_VersionString));
}

TEST(Resources, EveryDeclaredSampleLoadsWithinTheLimitsAtItsRootNote)
{
    const auto samples = parseShipped("instrument.json").getProperty("samples", {});
    ASSERT_TRUE(samples.isArray());
    const auto folder = shippedResources().getChildFile("samples");

    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    juce::uint64 budgetUsed = 0;
    std::set<juce::String> expectedFiles;
    for (int i = 0; i < samples.size(); ++i)
    {
        const auto name = juce::String(i).paddedLeft('0', 3) + ".wav";
        SCOPED_TRACE(name.toStdString());
        expectedFiles.insert(name);
        std::unique_ptr<juce::AudioFormatReader> reader(formats.createReaderFor(folder.getChildFile(name)));
        ASSERT_NE(reader, nullptr) << "missing or unreadable";
        EXPECT_EQ(reader->getFormatName(), juce::String("WAV file"));
        EXPECT_FALSE(reader->usesFloatingPointData);
        EXPECT_TRUE(reader->numChannels == 1 || reader->numChannels == 2);
        EXPECT_TRUE(reader->sampleRate >= minSampleRate && reader->sampleRate <= maxSampleRate);
        EXPECT_GE(reader->lengthInSamples, 1);
        EXPECT_LE(static_cast<double>(reader->lengthInSamples), maxSampleSeconds * reader->sampleRate);
        budgetUsed += bytesPerFrame * static_cast<juce::uint64>(reader->lengthInSamples);

        const int frames = static_cast<int>(reader->lengthInSamples);
        juce::AudioBuffer<float> audio(static_cast<int>(reader->numChannels), frames);
        ASSERT_TRUE(reader->read(&audio, 0, frames, 0, true, true));
        float peak = 0.0f;
        for (int c = 0; c < audio.getNumChannels(); ++c)
            peak = std::max(peak, audio.getMagnitude(c, 0, frames));
        EXPECT_GT(peak, 0.1f) << "nearly silent";
        EXPECT_LT(peak, 0.999f) << "clipped";
        const int lastMillisecond = static_cast<int>(reader->sampleRate / 1000.0);
        for (int c = 0; c < audio.getNumChannels(); ++c)
            EXPECT_LT(audio.getMagnitude(c, frames - lastMillisecond, lastMillisecond), 0.01f) << "ends with a click";

        // Played at its root note with its pitch setting, a sample must sound at that note.
        const auto entry = samples[i];
        const double note =
            static_cast<int>(entry.getProperty("note", {})) + static_cast<double>(entry.getProperty("pitch", {}));
        const double expectedHz = 440.0 * std::exp2((note - 69.0) / 12.0);
        const double measuredHz = measuredFundamental(audio, reader->sampleRate, expectedHz);
        ASSERT_GT(measuredHz, 0.0) << "too short to measure its pitch";
        EXPECT_LT(std::abs(1200.0 * std::log2(measuredHz / expectedHz)), 50.0)
            << "sounds at " << measuredHz << " Hz, its root note is " << expectedHz << " Hz";
    }
    EXPECT_LE(budgetUsed, sampleMemoryBudget);

    // Files no entry declares would never be loaded.
    for (const auto& file : folder.findChildFiles(juce::File::findFiles, false))
        EXPECT_EQ(expectedFiles.count(file.getFileName()), 1u) << file.getFileName() << " is not declared";
}

TEST(Resources, ImagesAreDrawnAtTwiceTheirShownSize)
{
    struct Expected
    {
        const char* file;
        int shownWidth, shownHeight;
    };
    // The header's image squares are 42 and 40 px; the side cover is at most 225 x 195 px.
    for (const auto& expected :
         { Expected{ "icon.png", 42, 42 }, Expected{ "studio.png", 40, 40 }, Expected{ "cover.png", 225, 195 } })
    {
        SCOPED_TRACE(expected.file);
        const auto image = juce::ImageFileFormat::loadFrom(shippedResources().getChildFile(expected.file));
        ASSERT_TRUE(image.isValid());
        EXPECT_GE(image.getWidth(), 2 * expected.shownWidth);
        EXPECT_GE(image.getHeight(), 2 * expected.shownHeight);
        // The window scales an image to fit its place with the proportions kept; other proportions leave gaps.
        EXPECT_NEAR(static_cast<double>(image.getWidth()) / image.getHeight(),
                    static_cast<double>(expected.shownWidth) / expected.shownHeight, 0.02);
    }
}

} // namespace vorlan
