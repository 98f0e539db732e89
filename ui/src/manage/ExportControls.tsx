import { RunnerStatus } from '../frame/RunnerStatus';
import { PathText } from '../frame/PathText';
import { translate } from '../i18n';
import type { RunnerState } from '../tasks/taskRunner';

interface ExportControlsProps {
  exportFolder: string | undefined;
  onChooseExportFolder(): void;
  additionalExtensions: string;
  onAdditionalExtensions(text: string): void;
  /** Shown only while a selected photo carries an annotation. */
  showIncludeAnnotations: boolean;
  includeAnnotations: boolean;
  onIncludeAnnotations(include: boolean): void;
  enabled: boolean;
  working: boolean;
  onExport(): void;
  runner: RunnerState;
}

/** The export settings and the Export button with its progress and error. */
export function ExportControls(props: ExportControlsProps) {
  return (
    <>
      <div className="row">
        <button type="button" onClick={props.onChooseExportFolder}>
          {translate('selections.pickOutput')}
        </button>
        <PathText>{props.exportFolder ?? translate('folders.noneChosen')}</PathText>
      </div>
      <label className="field">
        {translate('selections.additionalExtensions')}
        <input
          type="text"
          className="text-input"
          placeholder={translate('selections.additionalExtensionsPlaceholder')}
          value={props.additionalExtensions}
          onChange={(event) => props.onAdditionalExtensions(event.target.value)}
        />
      </label>
      <p className="hint">{translate('selections.additionalExtensionsHint')}</p>
      {props.showIncludeAnnotations && (
        <label className="format-checkbox">
          <input
            type="checkbox"
            checked={props.includeAnnotations}
            onChange={(event) => props.onIncludeAnnotations(event.target.checked)}
          />
          {translate('selections.includeAnnotations')}
        </label>
      )}
      <div>
        <button
          type="button"
          className="primary selection-action-button"
          disabled={!props.enabled}
          onClick={props.onExport}
        >
          {props.working ? translate('selections.running') : translate('selections.run')}
        </button>
      </div>
      <RunnerStatus runner={props.runner} showEmptyRun />
    </>
  );
}
