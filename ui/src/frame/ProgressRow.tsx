import { translate } from '../i18n';
import { progressMaximum, type Progress } from '../tasks/taskRunner';

/** A progress bar with its count, "done/total". */
export function ProgressRow({ progress }: { progress: Progress }) {
  return (
    <div className="progress">
      <progress value={progress.done} max={progressMaximum(progress)} />
      <span>
        {translate('common.progressCount', { done: progress.done, total: progress.total })}
      </span>
    </div>
  );
}
