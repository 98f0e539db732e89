import type { Translate } from '../i18n';
import {
  readAnnotationDownloadProgress,
  readPublishProgress,
  readSelectionExportProgress,
  type AnnotationDownloadProgress,
  type SelectionExportProgress,
} from '../shell/contract';
import { formatError } from '../shell/errors';
import type { Progress } from './taskRunner';

/** The runner operations the routes use. */
export interface RoutedRunner {
  start(total: number): void;
  setProgress(progress: Progress): void;
  appendLog(line: string): void;
  finish(line?: string): void;
}

/** The warning of a publish that stopped after its gallery was created. */
export interface InterruptedPublish {
  galleryId: string;
  name: string;
  uploaded: number;
  total: number;
  url: string;
}

export interface PublishTargets {
  runner: RoutedRunner;
  interrupted(warning: InterruptedPublish): void;
  /** The published gallery, once its run has finished. */
  published(galleryId: string, url: string): void;
}

export interface SelectionTargets {
  runner: RoutedRunner;
  /** Adds a line to the Selections card's log. */
  log(line: string): void;
}

export function routePublishRecord(payload: unknown, t: Translate, targets: PublishTargets): void {
  const record = readPublishProgress(payload);
  if (!record) return;
  const { runner } = targets;
  switch (record.status) {
    case 'started':
      runner.start(record.total);
      break;
    case 'photoUploaded':
      runner.setProgress({ done: record.index, total: record.total });
      runner.appendLog(t('publish.logUploaded', { fileName: record.fileName }));
      break;
    case 'uploadRetrying':
      runner.appendLog(
        t('publish.logRetrying', {
          fileName: record.fileName,
          attempt: record.attempt,
          attempts: record.attempts,
        }),
      );
      break;
    case 'interrupted':
      targets.interrupted({
        galleryId: record.galleryId,
        name: record.galleryName,
        uploaded: record.uploaded,
        total: record.total,
        url: record.url,
      });
      break;
    case 'finished':
      runner.finish(t('publish.logFinished'));
      targets.published(record.galleryId, record.url);
      break;
  }
}

/** The branches that the export and the annotation download share: one line per file. */
function routeFileRecord(
  record: SelectionExportProgress | AnnotationDownloadProgress,
  t: Translate,
  targets: SelectionTargets,
): boolean {
  switch (record.status) {
    case 'started':
      targets.runner.start(record.total);
      return true;
    case 'fileDone':
    case 'fileFailed':
    case 'fileSkipped': {
      const { fileName } = record;
      targets.runner.setProgress({ done: record.index, total: record.total });
      if (record.status === 'fileDone') targets.log(t('selections.logDone', { fileName }));
      else if (record.status === 'fileSkipped')
        targets.log(t('selections.logSkipped', { fileName }));
      else
        targets.log(t('selections.logFailed', { fileName, error: formatError(t, record.error) }));
      return true;
    }
  }
  return false;
}

function finishedCounts({
  succeeded,
  failed,
  skipped,
}: {
  succeeded: number;
  failed: number;
  skipped: number;
}) {
  return { succeeded, failed, skipped };
}

export function routeExportRecord(payload: unknown, t: Translate, targets: SelectionTargets): void {
  const record = readSelectionExportProgress(payload);
  if (!record || routeFileRecord(record, t, targets)) return;
  switch (record.status) {
    case 'sidecarDone':
      targets.log(t('selections.logDone', { fileName: record.fileName }));
      break;
    case 'sidecarFailed':
      targets.log(
        t('selections.logFailed', {
          fileName: record.fileName,
          error: formatError(t, record.error),
        }),
      );
      break;
    case 'sidecarSkipped':
      targets.log(t('selections.logSkipped', { fileName: record.fileName }));
      break;
    case 'finished':
      targets.runner.finish();
      targets.log(t('selections.logFinished', finishedCounts(record)));
      break;
  }
}

export function routeAnnotationRecord(
  payload: unknown,
  t: Translate,
  targets: SelectionTargets,
): void {
  const record = readAnnotationDownloadProgress(payload);
  if (!record || routeFileRecord(record, t, targets)) return;
  if (record.status === 'finished') {
    targets.runner.finish();
    targets.log(t('selections.downloadLogFinished', finishedCounts(record)));
  }
}
