import { useEffect, useMemo, useRef, useState, type RefObject } from 'react';
import { applyRunnerOperation, idleRunner, type Progress, type RunnerOperation, type RunnerState } from './taskRunner';

/** The state of one long operation with its six operations. */
export interface TaskRunner extends RunnerState {
  /** The box that shows `log`; the card that draws it binds it. */
  logRef: RefObject<HTMLDivElement | null>;
  reset(): void;
  start(total: number): void;
  setProgress(progress: Progress): void;
  appendLog(line: string): void;
  finish(line?: string): void;
  fail(error: unknown): void;
  /** Whether the run is running at this moment, changes not yet drawn included. */
  isRunning(): boolean;
}

/** Scrolls the box to its end after every change of `lines`, once drawn. */
export function useScrollToEnd(ref: RefObject<HTMLElement | null>, lines: readonly string[]): void {
  useEffect(() => {
    const box = ref.current;
    if (box) box.scrollTop = box.scrollHeight;
  }, [ref, lines]);
}

export function useTaskRunner(): TaskRunner {
  const [runner, setRunner] = useState(idleRunner);
  // Every operation applies to the latest state, not to the one of the last draw.
  const latest = useRef(runner);
  const logRef = useRef<HTMLDivElement | null>(null);

  const operations = useMemo(() => {
    const apply = (operation: RunnerOperation) => {
      latest.current = applyRunnerOperation(latest.current, operation);
      setRunner(latest.current);
    };
    return {
      reset: () => apply({ op: 'reset' }),
      start: (total: number) => apply({ op: 'start', total }),
      setProgress: (progress: Progress) => apply({ op: 'setProgress', progress }),
      appendLog: (line: string) => apply({ op: 'appendLog', line }),
      finish: (line?: string) => apply({ op: 'finish', line }),
      fail: (error: unknown) => apply({ op: 'fail', error }),
      isRunning: () => latest.current.state === 'running',
    };
  }, []);

  useScrollToEnd(logRef, runner.log);
  return { ...runner, logRef, ...operations };
}

/** The Selections card's one log, fed by the export and annotation routes. */
export interface SelectionLog {
  lines: readonly string[];
  ref: RefObject<HTMLDivElement | null>;
  append(line: string): void;
  clear(): void;
}

export function useSelectionLog(): SelectionLog {
  const [lines, setLines] = useState<readonly string[]>([]);
  const ref = useRef<HTMLDivElement | null>(null);
  const operations = useMemo(
    () => ({
      append: (line: string) => setLines((current) => [...current, line]),
      clear: () => setLines([]),
    }),
    [],
  );
  useScrollToEnd(ref, lines);
  return { lines, ref, ...operations };
}
