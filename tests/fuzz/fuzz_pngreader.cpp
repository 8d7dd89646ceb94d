// fuzz-seeds: png
//
// The row-by-row PNG reader of recognition: a picture it reads is one byte
// per pixel at the size its header tells, within the limits; anything else
// is refused with a status, never read past its data.

#include "fuzzharness.h"

#include "recognition/greypicture.h"

#include <QTemporaryFile>

void fuzzOneInput(const QByteArray& input)
{
    // Large renders among the seeds would spend the run on one decode.
    if (input.size() > 256 * 1024)
        return;
    static QTemporaryFile file;
    if (!file.isOpen() && !file.open())
        return;
    file.resize(0);
    file.seek(0);
    file.write(input);
    file.flush();
    GreyReadStatus status = GreyReadStatus::NotPng;
    QSize size;
    const QImage grey = readPngGrey(file.fileName(), &status, &size);
    if (status != GreyReadStatus::Read) {
        if (!grey.isNull())
            fuzzFailure("a refused picture gives no image", "null image", "an image");
        return;
    }
    if (grey.format() != QImage::Format_Grayscale8 || grey.size() != size || !pictureSizeReadable(grey.size()))
        fuzzFailure("a read picture is grey at its header's size", QByteArray::number(size.width()) + "x"
                        + QByteArray::number(size.height()),
                    QByteArray::number(grey.width()) + "x" + QByteArray::number(grey.height()) + " format "
                        + QByteArray::number(int(grey.format())));
}
