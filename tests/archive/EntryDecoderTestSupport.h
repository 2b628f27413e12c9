#pragma once

// The gtest side of the decoder test helpers: refusals and the declared size
// checked the same way for every decoder.

#include "archive/DecoderTestSupport.h"

#include <gtest/gtest.h>

#include <cctype>
#include <string>

using decodertest::codingOf;
using decodertest::Decoded;
using decodertest::DecoderFactory;
using decodertest::firstEntry;
using decodertest::FixtureEntry;
using decodertest::zipMethodsFolder;

// A whole entry through a new decoder: input served chunk bytes a call,
// output pulled piece bytes a call; more than 64 MiB is a failure of the
// test, not of the decoder.
inline Decoded decodeWith(const DecoderFactory &make, const QByteArray &compressed, const EntryCoding &coding,
                          qint64 piece, qint64 chunk = 1 << 20, bool failAtEnd = false)
{
    return decodertest::decodeAll(make, compressed, coding, piece, chunk, 1 << 26, failAtEnd);
}

// A stream a decoder must refuse, with the reason it gives.
struct HostileStream
{
    const char *label;
    QByteArray compressed;
    EntryCoding coding;
    QString error;
    bool failAtEnd = false; // the input fails where it would end
};

inline void expectRefused(const DecoderFactory &make, const HostileStream &row)
{
    for (const qint64 piece : {1, 65536}) {
        const Decoded out = decodeWith(make, row.compressed, row.coding, piece, 1 << 20, row.failAtEnd);
        EXPECT_FALSE(out.ok) << "piece " << piece;
        EXPECT_EQ(out.error, row.error) << "piece " << piece;
    }
}

// Without an end marker the declared size ends the data: bytes behind it
// are never read as more, and a size of 0 reads nothing at all.
inline void expectEndsAtTheDeclaredSize(const DecoderFactory &make, quint16 method, const QByteArray &data,
                                        const QByteArray &compressed)
{
    const QByteArray junk(100, '\xFF');
    const Decoded out = decodeWith(make, compressed + junk, EntryCoding{method, 0, quint64(data.size())}, 4096);
    ASSERT_TRUE(out.ok) << out.error.toStdString();
    EXPECT_TRUE(out.data == data);

    const Decoded empty = decodeWith(make, junk, EntryCoding{method, 0, 0}, 4096);
    EXPECT_TRUE(empty.ok);
    EXPECT_TRUE(empty.data.isEmpty());
}

// A test name made of a row's label.
template <typename Row>
std::string labelName(const ::testing::TestParamInfo<Row> &info)
{
    std::string name;
    for (const char *c = info.param.label; *c; ++c)
        name += std::isalnum(uchar(*c)) ? *c : '_';
    return name;
}
