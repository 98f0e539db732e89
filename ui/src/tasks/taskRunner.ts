export type RunState = 'idle' | 'running' | 'done';

export interface Progress {
  done: number;
  total: number;
}

/** What a card shows of one long operation. */
export interface RunnerState {
  state: RunState;
  progress: Progress;
  log: readonly string[];
  /** The failure that ended the run; undefined while there is none. */
  error: unknown;
  hasError: boolean;
}

export type RunnerOperation =
  | { op: 'reset' }
  | { op: 'start'; total: number }
  | { op: 'setProgress'; progress: Progress }
  | { op: 'appendLog'; line: string }
  | { op: 'finish'; line?: string }
  | { op: 'fail'; error: unknown };

export const idleRunner: RunnerState = {
  state: 'idle',
  progress: { done: 0, total: 0 },
  log: [],
  error: undefined,
  hasError: false,
};

/**
 * One operation applied to the latest state: lines that arrive before the next draw are all
 * kept, in arrival order.
 */
export function applyRunnerOperation(runner: RunnerState, operation: RunnerOperation): RunnerState {
  switch (operation.op) {
    case 'reset':
      return idleRunner;
    case 'start':
      return { ...idleRunner, state: 'running', progress: { done: 0, total: operation.total } };
    case 'setProgress':
      return {
        ...runner,
        progress: { done: operation.progress.done, total: operation.progress.total },
      };
    case 'appendLog':
      return { ...runner, log: [...runner.log, operation.line] };
    case 'finish':
      return {
        ...runner,
        state: 'done',
        log: operation.line ? [...runner.log, operation.line] : runner.log,
      };
    case 'fail':
      return { ...runner, state: 'done', error: operation.error, hasError: true };
  }
}

/** The maximum of a progress bar: an empty run still draws a bar. */
export function progressMaximum(progress: Progress): number {
  return Math.max(progress.total, 1);
}
