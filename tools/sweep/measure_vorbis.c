// SPDX-License-Identifier: GPL-3.0-or-later
/* Measures the nominal bit rates that libvorbis's managed mode accepts for
 * each sample rate and channel count the Vorbis output can have: the check
 * that FFmpeg's libvorbis wrapper meets when it is given "-b:a N" and no
 * minimum or maximum rate. Every bit rate from 1 to 1,000,000 is tried, so
 * a gap inside a range would show as a second range.
 *
 *   cc -O2 -o measure_vorbis measure_vorbis.c $(pkg-config --cflags --libs vorbisenc vorbis)
 *   ./measure_vorbis
 */
#include <stdio.h>
#include <vorbis/vorbisenc.h>

static int accepts(int channels, long rate, long nominal) {
    vorbis_info info;
    vorbis_info_init(&info);
    const int result = vorbis_encode_setup_managed(&info, channels, rate, -1, nominal, -1);
    vorbis_info_clear(&info);
    return result == 0;
}

int main(void) {
    static const long rates[] = {48000, 44100, 32000, 24000, 22050, 16000, 12000, 11025, 8000};
    for (int channels = 1; channels <= 2; ++channels) {
        for (unsigned r = 0; r < sizeof rates / sizeof rates[0]; ++r) {
            printf("%ld Hz, %d ch:", rates[r], channels);
            int inside = 0;
            for (long bitRate = 1; bitRate <= 1000001; ++bitRate) {
                const int now = bitRate <= 1000000 && accepts(channels, rates[r], bitRate);
                if (now && !inside)
                    printf(" %ld..", bitRate);
                if (!now && inside)
                    printf("%ld", bitRate - 1);
                inside = now;
            }
            printf("\n");
            fflush(stdout);
        }
    }
    return 0;
}
