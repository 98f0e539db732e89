import { formatError, type Translate } from './errors';
import type { Progress } from './taskRunner';

export const progressEvents = {
  publish: 'watermark://publish-progress',
  export: 'watermark://selection-export-progress',
  annotation: 'watermark://annotation-download-progress',
} as const;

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

// Records come from the native side, which sends each status with its fields; only the tag is
// checked, so that a status of another kind falls through to "ignored".
type ProgressRecord = Record<string, unknown> & { status?: unknown };

function statusOf(record: unknown): { status: string; fields: ProgressRecord } | undefined {
  if (typeof record !== 'object' || record === null) return undefined;
  const fields = record as ProgressRecord;
  return typeof fields.status === 'string' ? { status: fields.status, fields } : undefined;
}

const text = (value: unknown) => String(value);
const count = (value: unknown) => Number(value);

export function routePublishRecord(record: unknown, t: Translate, targets: PublishTargets): void {
  const tagged = statusOf(record);
  if (!tagged) return;
  const { status, fields } = tagged;
  const { runner } = targets;
  switch (status) {
    case 'started':
      runner.start(count(fields.total));
      break;
    case 'photoUploaded':
      runner.setProgress({ done: count(fields.index), total: count(fields.total) });
      runner.appendLog(t('publish.logUploaded', { fileName: text(fields.fileName) }));
      break;
    case 'uploadRetrying':
      runner.appendLog(
        t('publish.logRetrying', {
          fileName: text(fields.fileName),
          attempt: count(fields.attempt),
          attempts: count(fields.attempts),
        }),
      );
      break;
    case 'interrupted':
      targets.interrupted({
        galleryId: text(fields.galleryId),
        name: text(fields.galleryName),
        uploaded: count(fields.uploaded),
        total: count(fields.total),
        url: text(fields.url),
      });
      break;
    case 'finished':
      runner.finish(t('publish.logFinished'));
      targets.published(text(fields.galleryId), text(fields.url));
      break;
  }
}

/** The branches that the export and the annotation download share: one line per file. */
function routeFileRecord(status: string, fields: ProgressRecord, t: Translate, targets: SelectionTargets): boolean {
  const fileName = text(fields.fileName);
  const progress = () => targets.runner.setProgress({ done: count(fields.index), total: count(fields.total) });
  switch (status) {
    case 'started':
      targets.runner.start(count(fields.total));
      return true;
    case 'fileDone':
      progress();
      targets.log(t('selections.logDone', { fileName }));
      return true;
    case 'fileFailed':
      progress();
      targets.log(t('selections.logFailed', { fileName, error: formatError(t, fields.error) }));
      return true;
    case 'fileSkipped':
      progress();
      targets.log(t('selections.logSkipped', { fileName }));
      return true;
  }
  return false;
}

function finishedCounts(fields: ProgressRecord) {
  return { succeeded: count(fields.succeeded), failed: count(fields.failed), skipped: count(fields.skipped) };
}

export function routeExportRecord(record: unknown, t: Translate, targets: SelectionTargets): void {
  const tagged = statusOf(record);
  if (!tagged) return;
  const { status, fields } = tagged;
  if (routeFileRecord(status, fields, t, targets)) return;
  const fileName = text(fields.fileName);
  switch (status) {
    case 'sidecarDone':
      targets.log(t('selections.logDone', { fileName }));
      break;
    case 'sidecarFailed':
      targets.log(t('selections.logFailed', { fileName, error: formatError(t, fields.error) }));
      break;
    case 'sidecarSkipped':
      targets.log(t('selections.logSkipped', { fileName }));
      break;
    case 'finished':
      targets.runner.finish();
      targets.log(t('selections.logFinished', finishedCounts(fields)));
      break;
  }
}

export function routeAnnotationRecord(record: unknown, t: Translate, targets: SelectionTargets): void {
  const tagged = statusOf(record);
  if (!tagged) return;
  const { status, fields } = tagged;
  if (routeFileRecord(status, fields, t, targets)) return;
  if (status === 'finished') {
    targets.runner.finish();
    targets.log(t('selections.downloadLogFinished', finishedCounts(fields)));
  }
}
