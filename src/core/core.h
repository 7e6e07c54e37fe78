// The core folder's surface, one header per subject. Include the subject you
// use; this header gathers them all.
#pragma once

#include "core/arrays.h"            // one-based arrays, Count, NewArray, Append
#include "core/errors.h"            // EInvalidInt, EConvertError, EInOutError, JobError
#include "core/file_lock.h"         // FileLock: one job per name and folder
#include "core/files.h"             // whole reads with their limits, paths, TextFileWriter
#include "core/generator.h"         // UniformGenerator
#include "core/log_gamma.h"         // LogGamma: lgamma safe on every thread
#include "core/memo.h"              // Memo, ProgressCallback
#include "core/memory.h"            // UsableMemoryBytes: the room for large buffers
#include "core/options.h"           // ModelType, PriorType, StatisticFlags
#include "core/packed_genotypes.h"  // PackedGenotypes: two-allele loci, 2 bits a genotype
#include "core/progress.h"          // ProgressReport, ProgressMeter: a job's stage and progress
#include "core/records.h"           // pedigrees, genotypes, DemographicObj, frequencies, LikList
#include "core/text.h"              // Trim, conversions, text tests, line rules
#include "core/text_reader.h"       // TextLineReader
#include "core/threads.h"           // UsableCpuCount, ParallelChunks
