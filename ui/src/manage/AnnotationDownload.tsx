import { RunnerStatus } from '../frame/RunnerStatus';
import { translate } from '../i18n';
import type { RunnerState } from '../tasks/taskRunner';
import type { DownloadLabel } from './selectionRules';

interface AnnotationDownloadProps {
  enabled: boolean;
  label: DownloadLabel;
  onDownload(): void;
  runner: RunnerState;
}

const labels = {
  downloading: 'selections.downloadingAnnotations',
  checking: 'selections.checkingAnnotations',
  download: 'selections.downloadAnnotations',
} as const;

/** The Annotations button, which writes the client's annotations beside the originals. */
export function AnnotationDownload({
  enabled,
  label,
  onDownload,
  runner,
}: AnnotationDownloadProps) {
  return (
    <>
      <div>
        <button
          type="button"
          className="selection-action-button"
          disabled={!enabled}
          onClick={onDownload}
        >
          {translate(labels[label])}
        </button>
      </div>
      <RunnerStatus runner={runner} showEmptyRun />
    </>
  );
}
