import { useEffect, type RefObject } from 'react';
import type { RunnerStore, SelectionLogStore } from './runnerStore';
import { useStore } from '../state/store';
import type { Progress, RunnerState } from './taskRunner';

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

/** A runner of the page's stores as a view draws it. */
export function useTaskRunner(runner: RunnerStore): TaskRunner {
  const state = useStore(runner);
  useScrollToEnd(runner.logRef, state.log);
  const { logRef, reset, start, setProgress, appendLog, finish, fail, isRunning } = runner;
  return { ...state, logRef, reset, start, setProgress, appendLog, finish, fail, isRunning };
}

/** The Selections card's one log, fed by the export and annotation routes. */
export interface SelectionLog {
  lines: readonly string[];
  ref: RefObject<HTMLDivElement | null>;
  append(line: string): void;
  clear(): void;
}

export function useSelectionLog(store: SelectionLogStore): SelectionLog {
  const lines = useStore(store);
  useScrollToEnd(store.ref, lines);
  return { lines, ref: store.ref, append: store.append, clear: store.clear };
}
