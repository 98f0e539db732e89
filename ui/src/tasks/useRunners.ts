import type { RunnerStores } from './runnerStore';
import { useSelectionLog, useTaskRunner } from './useTaskRunner';

/** The three runners and the log as the view draws them. */
export function useRunners(stores: RunnerStores) {
  return {
    publishRunner: useTaskRunner(stores.publishRunner),
    exportRunner: useTaskRunner(stores.exportRunner),
    annotationRunner: useTaskRunner(stores.annotationRunner),
    selectionLog: useSelectionLog(stores.selectionLog),
  };
}
