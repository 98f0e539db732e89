import { translate } from '../i18n';
import type { KeyNoticeKind } from './keyNotice';

interface KeyNoticeProps {
  kind: KeyNoticeKind;
  onOpenSettings(): void;
}

export function KeyNotice({ kind, onOpenSettings }: KeyNoticeProps) {
  return (
    <div className="notice">
      <span>
        {translate(
          kind === 'missing' ? 'settings.apiKeyMissingNotice' : 'settings.apiKeyInvalidNotice',
        )}
      </span>
      <button type="button" onClick={onOpenSettings}>
        {translate('settings.open')}
      </button>
    </div>
  );
}
