import type { RunnerState } from '../tasks/taskRunner';
import { ErrorLine } from './ErrorLine';
import { ProgressRow } from './ProgressRow';

interface RunnerStatusProps {
  runner: RunnerState;
  /** Whether a run of 0 items still shows its bar (the Selections card) or not (Publish). */
  showEmptyRun: boolean;
}

/** How a card shows its runner: the progress row while it has run, then its error line. */
export function RunnerStatus({ runner, showEmptyRun }: RunnerStatusProps) {
  const showsProgress = runner.state !== 'idle' && (showEmptyRun || runner.progress.total > 0);
  return (
    <>
      {showsProgress && <ProgressRow progress={runner.progress} />}
      <ErrorLine shown={runner.hasError} error={runner.error} />
    </>
  );
}
