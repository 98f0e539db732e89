import { createRef } from 'react';
import { StateStore } from '../state/store';
import {
  applyRunnerOperation,
  idleRunner,
  type Progress,
  type RunnerOperation,
  type RunnerState,
} from './taskRunner';

/** One long operation's state with its six operations, each applied to the latest state. */
export class RunnerStore extends StateStore<RunnerState> {
  /** The box that shows the run's log; the card that draws it binds it. */
  readonly logRef = createRef<HTMLDivElement>();

  constructor() {
    super(idleRunner);
  }

  private apply(operation: RunnerOperation): void {
    this.set(applyRunnerOperation(this.snapshot(), operation));
  }

  readonly reset = () => this.apply({ op: 'reset' });
  readonly start = (total: number) => this.apply({ op: 'start', total });
  readonly setProgress = (progress: Progress) => this.apply({ op: 'setProgress', progress });
  readonly appendLog = (line: string) => this.apply({ op: 'appendLog', line });
  readonly finish = (line?: string) => this.apply({ op: 'finish', line });
  readonly fail = (error: unknown) => this.apply({ op: 'fail', error });
  /** Whether the run is running at this moment, changes not yet drawn included. */
  readonly isRunning = () => this.snapshot().state === 'running';
}

/** The Selections card's one log, fed by the export and annotation routes. */
export class SelectionLogStore extends StateStore<readonly string[]> {
  readonly ref = createRef<HTMLDivElement>();

  constructor() {
    super([]);
  }

  readonly append = (line: string) => this.set([...this.snapshot(), line]);
  readonly clear = () => this.set([]);
}

/** The page's three runners and the Selections card's log. */
export interface RunnerStores {
  publishRunner: RunnerStore;
  exportRunner: RunnerStore;
  annotationRunner: RunnerStore;
  selectionLog: SelectionLogStore;
}

export function createRunners(): RunnerStores {
  return {
    publishRunner: new RunnerStore(),
    exportRunner: new RunnerStore(),
    annotationRunner: new RunnerStore(),
    selectionLog: new SelectionLogStore(),
  };
}
