import { RunnerStore, SelectionLogStore } from './runnerStore';
import { useSelectionLog, useTaskRunner } from './useTaskRunner';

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

/** The three runners and the log as the view draws them. */
export function useRunners(stores: RunnerStores) {
  return {
    publishRunner: useTaskRunner(stores.publishRunner),
    exportRunner: useTaskRunner(stores.exportRunner),
    annotationRunner: useTaskRunner(stores.annotationRunner),
    selectionLog: useSelectionLog(stores.selectionLog),
  };
}
