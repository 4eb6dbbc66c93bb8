// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The names of every FFmpeg function this program calls, one X-macro list
// per library binder. Each list is expanded with a macro X(name); the order
// of a list is the order in which its names are looked up and checked, so
// the first missing name of a library is the one reported to the user.
//
// This header includes no FFmpeg header on purpose: the stub libraries of
// the binding tests are generated from these lists without FFmpeg's
// declarations. The typed slots are in FFmpegFunctionTable.h.
//
// To call a further FFmpeg function, add its name to the list of the library
// that exports it (check `nm -D --defined-only`); the binding then requires it
// and FFmpegFunctionTable gets a slot of the right type by itself. Never add a
// function the installed headers mark deprecated: -Werror rejects its slot.

#define PELORIN_FFMPEG_AVCODEC_FUNCTIONS(X)                                                                  \
    X(avcodec_find_decoder)                                                                                  \
    X(avcodec_find_decoder_by_name)                                                                          \
    X(avcodec_find_encoder)                                                                                  \
    X(avcodec_find_encoder_by_name)                                                                          \
    X(av_codec_iterate)                                                                                      \
    X(av_codec_is_encoder)                                                                                   \
    X(av_codec_is_decoder)                                                                                   \
    X(avcodec_get_name)                                                                                      \
    X(avcodec_get_type)                                                                                      \
    X(avcodec_descriptor_get)                                                                                \
    X(avcodec_descriptor_get_by_name)                                                                        \
    X(avcodec_profile_name)                                                                                  \
    X(avcodec_get_class)                                                                                     \
    X(avcodec_alloc_context3)                                                                                \
    X(avcodec_free_context)                                                                                  \
    X(avcodec_parameters_alloc)                                                                              \
    X(avcodec_parameters_free)                                                                               \
    X(avcodec_parameters_copy)                                                                               \
    X(avcodec_parameters_to_context)                                                                         \
    X(avcodec_parameters_from_context)                                                                       \
    X(avcodec_open2)                                                                                         \
    X(avcodec_send_packet)                                                                                   \
    X(avcodec_receive_frame)                                                                                 \
    X(avcodec_send_frame)                                                                                    \
    X(avcodec_receive_packet)                                                                                \
    X(avcodec_flush_buffers)                                                                                 \
    X(av_get_bits_per_sample)                                                                                \
    X(av_get_exact_bits_per_sample)                                                                          \
    X(av_get_audio_frame_duration2)                                                                          \
    X(av_packet_alloc)                                                                                       \
    X(av_new_packet)                                                                                         \
    X(av_packet_free)                                                                                        \
    X(av_packet_ref)                                                                                         \
    X(av_packet_unref)                                                                                       \
    X(av_packet_move_ref)                                                                                    \
    X(av_packet_clone)                                                                                       \
    X(av_packet_rescale_ts)                                                                                  \
    X(av_bsf_get_by_name)                                                                                    \
    X(av_bsf_alloc)                                                                                          \
    X(av_bsf_init)                                                                                           \
    X(av_bsf_send_packet)                                                                                    \
    X(av_bsf_receive_packet)                                                                                 \
    X(av_bsf_free)

// The sample-format group. The old release line could take these from a
// separate libavcore; in libavutil 57 they all live in libavutil, and the
// libavcore alternative is kept only so that a system which ships one keeps
// working as before. Two names of the old group no longer exist and have
// their successors here: the channel count of a layout is now a field of
// AVChannelLayout, whose default layout for a count stands in its place, and
// bytes per sample replace bits per sample.
#define PELORIN_FFMPEG_SAMPLE_FORMAT_FUNCTIONS(X)                                                            \
    X(av_get_sample_fmt_name)                                                                                \
    X(av_get_sample_fmt)                                                                                     \
    X(av_get_sample_fmt_string)                                                                              \
    X(av_channel_layout_default)                                                                             \
    X(av_get_bytes_per_sample)                                                                               \
    X(av_parse_video_size)                                                                                   \
    X(av_parse_video_rate)

#define PELORIN_FFMPEG_AVDEVICE_FUNCTIONS(X) X(avdevice_register_all)

// The filter list mixes graph building (allocate, create or allocate filters, parse, link,
// configure, free) with the buffer source and sink calls that move frames in and out of a
// configured graph. The av_buffersrc_* and av_buffersink_* names are declared in
// libavfilter/buffersrc.h and buffersink.h, which FFmpegHeaders.h includes next to avfilter.h;
// without those includes their slots would not compile. avfilter_graph_free is also the call
// FilterGraphDeleter in FFmpegPtr.h makes, so removing it from this list breaks FilterGraphPtr.
#define PELORIN_FFMPEG_AVFILTER_FUNCTIONS(X)                                                                 \
    X(avfilter_get_by_name)                                                                                  \
    X(avfilter_graph_alloc)                                                                                  \
    X(avfilter_graph_free)                                                                                   \
    X(avfilter_graph_create_filter)                                                                          \
    X(avfilter_graph_alloc_filter)                                                                           \
    X(avfilter_init_str)                                                                                     \
    X(avfilter_graph_parse_ptr)                                                                              \
    X(avfilter_graph_config)                                                                                 \
    X(avfilter_link)                                                                                         \
    X(avfilter_inout_alloc)                                                                                  \
    X(avfilter_inout_free)                                                                                   \
    X(av_buffersrc_add_frame_flags)                                                                          \
    X(av_buffersrc_close)                                                                                    \
    X(av_buffersink_get_frame)                                                                               \
    X(av_buffersink_get_frame_flags)                                                                         \
    X(av_buffersink_get_samples)                                                                             \
    X(av_buffersink_set_frame_size)                                                                          \
    X(av_buffersink_get_time_base)                                                                           \
    X(av_buffersink_get_format)                                                                              \
    X(av_buffersink_get_sample_rate)                                                                         \
    X(av_buffersink_get_ch_layout)

// The container list also holds the avio_* byte-I/O calls and av_codec_get_id / av_codec_get_tag.
// The list is grouped by the library that exports a function, not by its prefix, and libavformat
// exports all of these. Several slots here are called by the owning pointers in FFmpegPtr.h:
// avformat_close_input by InputFormatContextDeleter, and avio_closep followed by
// avformat_free_context by OutputFormatContextDeleter. Dropping any of them breaks those deleters
// at compile time, because the table would no longer have a member of that name.
#define PELORIN_FFMPEG_AVFORMAT_FUNCTIONS(X)                                                                 \
    X(avformat_alloc_context)                                                                                \
    X(avformat_free_context)                                                                                 \
    X(avformat_open_input)                                                                                   \
    X(avformat_find_stream_info)                                                                             \
    X(avformat_close_input)                                                                                  \
    X(av_find_input_format)                                                                                  \
    X(av_find_best_stream)                                                                                   \
    X(av_read_frame)                                                                                         \
    X(av_seek_frame)                                                                                         \
    X(avformat_seek_file)                                                                                    \
    X(av_guess_frame_rate)                                                                                   \
    X(av_guess_format)                                                                                       \
    X(av_guess_codec)                                                                                        \
    X(av_demuxer_iterate)                                                                                    \
    X(av_muxer_iterate)                                                                                      \
    X(avformat_query_codec)                                                                                  \
    X(avformat_match_stream_specifier)                                                                       \
    X(avformat_alloc_output_context2)                                                                        \
    X(avformat_new_stream)                                                                                   \
    X(avformat_init_output)                                                                                  \
    X(avformat_write_header)                                                                                 \
    X(av_interleaved_write_frame)                                                                            \
    X(av_write_frame)                                                                                        \
    X(av_write_trailer)                                                                                      \
    X(av_dump_format)                                                                                        \
    X(av_codec_get_id)                                                                                       \
    X(av_codec_get_tag)                                                                                      \
    X(avio_open2)                                                                                            \
    X(avio_closep)                                                                                           \
    X(avio_size)                                                                                             \
    X(avio_seek)                                                                                             \
    X(avio_check)                                                                                            \
    X(avio_flush)

// The utility list is the longest: memory, logging, strings, time and rational arithmetic,
// dictionaries, AVOptions, pixel and sample formats, AVChannelLayout, frames, and both the
// av_fifo_*2 and the audio FIFO. A few libavutil functions are bound from the sample-format group
// instead, such as av_get_bytes_per_sample and av_channel_layout_default. Because
// PELORIN_FFMPEG_ALL_FUNCTIONS expands every list into the one FFmpegFunctionTable struct, each
// name may appear in only one list; a duplicate becomes a duplicate member and fails to compile.
// av_free, av_dict_free, av_frame_free and av_audio_fifo_free are the slots used by FFmpegPtr.h's
// deleters and Dictionary.
#define PELORIN_FFMPEG_AVUTIL_FUNCTIONS(X)                                                                   \
    X(av_malloc)                                                                                             \
    X(av_mallocz)                                                                                            \
    X(av_dynarray_add_nofree)                                                                                \
    X(av_realloc)                                                                                            \
    X(av_free)                                                                                               \
    X(av_freep)                                                                                              \
    X(av_strdup)                                                                                             \
    X(av_log)                                                                                                \
    X(av_log_set_flags)                                                                                      \
    X(av_log_set_callback)                                                                                   \
    X(av_log_set_level)                                                                                      \
    X(av_log_get_level)                                                                                      \
    X(av_strerror)                                                                                           \
    X(av_strlcpy)                                                                                            \
    X(av_strlcat)                                                                                            \
    X(av_strstart)                                                                                           \
    X(av_strtod)                                                                                             \
    X(av_parse_time)                                                                                         \
    X(av_gettime_relative)                                                                                   \
    X(av_rescale)                                                                                            \
    X(av_rescale_rnd)                                                                                        \
    X(av_rescale_q)                                                                                          \
    X(av_rescale_q_rnd)                                                                                      \
    X(av_compare_ts)                                                                                         \
    X(av_reduce)                                                                                             \
    X(av_d2q)                                                                                                \
    X(av_find_nearest_q_idx)                                                                                 \
    X(av_dict_get)                                                                                           \
    X(av_dict_set)                                                                                           \
    X(av_dict_set_int)                                                                                       \
    X(av_dict_copy)                                                                                          \
    X(av_dict_count)                                                                                         \
    X(av_dict_free)                                                                                          \
    X(av_opt_find)                                                                                           \
    X(av_opt_set)                                                                                            \
    X(av_opt_set_int)                                                                                        \
    X(av_opt_set_double)                                                                                     \
    X(av_opt_set_q)                                                                                          \
    X(av_opt_set_bin)                                                                                        \
    X(av_opt_set_sample_fmt)                                                                                 \
    X(av_opt_set_chlayout)                                                                                   \
    X(av_opt_set_dict)                                                                                       \
    X(av_opt_get)                                                                                            \
    X(av_opt_get_int)                                                                                        \
    X(av_opt_show2)                                                                                          \
    X(av_get_media_type_string)                                                                              \
    X(av_fourcc_make_string)                                                                                 \
    X(av_get_pix_fmt)                                                                                        \
    X(av_get_pix_fmt_name)                                                                                   \
    X(av_get_bits_per_pixel)                                                                                 \
    X(av_pix_fmt_desc_get)                                                                                   \
    X(av_get_picture_type_char)                                                                              \
    X(av_sample_fmt_is_planar)                                                                               \
    X(av_get_packed_sample_fmt)                                                                              \
    X(av_get_planar_sample_fmt)                                                                              \
    X(av_samples_alloc)                                                                                      \
    X(av_samples_get_buffer_size)                                                                            \
    X(av_samples_set_silence)                                                                                \
    X(av_channel_layout_copy)                                                                                \
    X(av_channel_layout_uninit)                                                                              \
    X(av_channel_layout_compare)                                                                             \
    X(av_channel_layout_check)                                                                               \
    X(av_channel_layout_describe)                                                                            \
    X(av_channel_layout_from_mask)                                                                           \
    X(av_channel_layout_from_string)                                                                         \
    X(av_frame_alloc)                                                                                        \
    X(av_frame_free)                                                                                         \
    X(av_frame_ref)                                                                                          \
    X(av_frame_unref)                                                                                        \
    X(av_frame_clone)                                                                                        \
    X(av_frame_get_buffer)                                                                                   \
    X(av_frame_make_writable)                                                                                \
    X(av_frame_copy_props)                                                                                   \
    X(av_fifo_alloc2)                                                                                        \
    X(av_fifo_freep2)                                                                                        \
    X(av_fifo_write)                                                                                         \
    X(av_fifo_read)                                                                                          \
    X(av_fifo_can_read)                                                                                      \
    X(av_fifo_can_write)                                                                                     \
    X(av_audio_fifo_alloc)                                                                                   \
    X(av_audio_fifo_free)                                                                                    \
    X(av_audio_fifo_realloc)                                                                                 \
    X(av_audio_fifo_write)                                                                                   \
    X(av_audio_fifo_read)                                                                                    \
    X(av_audio_fifo_drain)                                                                                   \
    X(av_audio_fifo_size)

// The scaling list binds just three calls: sws_getContext creates a context, sws_scale converts
// picture data with it, and sws_freeContext releases it. FFmpegPtr.h defines no owning pointer for
// an SwsContext, so sws_freeContext is the slot that releases one. If a further swscale call is
// needed, it goes here, and its declaration must come from libswscale/swscale.h, which
// FFmpegHeaders.h already includes.
#define PELORIN_FFMPEG_SWSCALE_FUNCTIONS(X)                                                                  \
    X(sws_getContext)                                                                                        \
    X(sws_freeContext)                                                                                       \
    X(sws_scale)

// The resampling list expands last in PELORIN_FFMPEG_ALL_FUNCTIONS. It binds swr_alloc_set_opts2,
// the variant that takes AVChannelLayout pointers, matching the layout-based calls in the utility
// and filter lists. swr_alloc followed by option setting, or swr_alloc_set_opts2, has to precede
// swr_init before swr_convert or swr_convert_frame can be used. swr_free takes the address of the
// context pointer, like the other free calls used in FFmpegPtr.h, which defines no owner for a
// SwrContext.
#define PELORIN_FFMPEG_SWRESAMPLE_FUNCTIONS(X)                                                               \
    X(swr_alloc)                                                                                             \
    X(swr_alloc_set_opts2)                                                                                   \
    X(swr_init)                                                                                              \
    X(swr_is_initialized)                                                                                    \
    X(swr_convert)                                                                                           \
    X(swr_convert_frame)                                                                                     \
    X(swr_get_delay)                                                                                         \
    X(swr_free)

// Every list at once, for code that treats all slots alike.
#define PELORIN_FFMPEG_ALL_FUNCTIONS(X)                                                                      \
    PELORIN_FFMPEG_AVCODEC_FUNCTIONS(X)                                                                      \
    PELORIN_FFMPEG_SAMPLE_FORMAT_FUNCTIONS(X)                                                                \
    PELORIN_FFMPEG_AVDEVICE_FUNCTIONS(X)                                                                     \
    PELORIN_FFMPEG_AVFILTER_FUNCTIONS(X)                                                                     \
    PELORIN_FFMPEG_AVFORMAT_FUNCTIONS(X)                                                                     \
    PELORIN_FFMPEG_AVUTIL_FUNCTIONS(X)                                                                       \
    PELORIN_FFMPEG_SWSCALE_FUNCTIONS(X)                                                                      \
    PELORIN_FFMPEG_SWRESAMPLE_FUNCTIONS(X)
